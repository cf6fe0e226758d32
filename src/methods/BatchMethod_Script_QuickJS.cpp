// One run of the script method on QuickJS; see BatchMethod_Script_QuickJS.h.
// The engine's callbacks reach the run through the runtime's and the
// context's opaque pointers, so no run state is process-wide. No C++
// exception may unwind through the engine's C frames: every native function
// catches what the program's own code throws, and Run raises it again once
// the engine is freed.
#include "methods/BatchMethod_Script_QuickJS.h"

#include <quickjs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/Conversions.h"
#include "common/FileNames.h"
#include "common/Process.h"
#include "common/StrUtils.h"
#include "items/ExifTool.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/ScriptText.h"
#include "tags/ItemTags.h"
#include "tags/TagParser.h"

// Exported by the engine, which marks its own interruption with it, though
// its header does not declare it: an error so marked passes every catch and
// finally block of the script.
extern "C" void JS_SetUncatchableError(JSContext* ctx, JSValueConst val, int flag);

namespace brix {

// The engine of one run, freed when Run leaves, also by an exception; the
// natives reach it through the run.
struct TScriptEngine {
  JSRuntime* Runtime = nullptr;
  JSContext* Context = nullptr;
  // The engine's own String.prototype.substring, taken before any script
  // runs, so that a script that replaces it changes nothing here, and the
  // name "length", made once.
  JSValue Substring = JS_UNDEFINED;
  JSAtom Length = JS_ATOM_NULL;
  TScriptEngine() = default;
  TScriptEngine(const TScriptEngine&) = delete;
  TScriptEngine& operator=(const TScriptEngine&) = delete;
  ~TScriptEngine() {
    if (Context != nullptr) {
      JS_FreeValue(Context, Substring);
      if (Length != JS_ATOM_NULL) JS_FreeAtom(Context, Length);
      JS_FreeContext(Context);
    }
    if (Runtime != nullptr) JS_FreeRuntime(Runtime);
  }
};

namespace {

// The engine's own default, kept explicit: endless recursion ends in
// "InternalError: stack overflow" long before the thread's stack runs out.
constexpr std::size_t kStackBytes = std::size_t{256} << 10;
// The cycle collector first runs once the engine holds this much. The items
// array and its objects live for the whole run, and from the engine's own
// 256 KiB start the collector scans them again each time the engine grows by
// half (100,000 items took 1.7 s instead of 1.1 s); garbage without cycles is
// freed at once by reference counting anyway.
constexpr std::size_t kGcBaseBytes = std::size_t{1} << 20;
constexpr std::size_t kGcBytesPerItem = std::size_t{1} << 10;
// A new name or folder longer than this cannot be a path and would only
// grow the run's memory; an item's log keeps this much of what it is given.
constexpr std::size_t kMaxPropertyBytes = 4096;
constexpr std::size_t kMaxLogBytes = std::size_t{64} << 10;

constexpr const char* kEngineFailed = "Script engine could not be started";
constexpr const char* kScriptError = "Script error";

std::optional<TScriptLimits>& LimitsOverride() {
  static std::optional<TScriptLimits> limits;
  return limits;
}

TScriptLimits Limits() { return LimitsOverride().value_or(TScriptLimits{}); }

void AppendLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append("\r\n");
}

// A value the engine gave; released when it goes out of scope.
class TEngineValue {
 public:
  TEngineValue(JSContext* ctx, JSValue value) : ctx_(ctx), value_(value) {}
  ~TEngineValue() { JS_FreeValue(ctx_, value_); }
  TEngineValue(const TEngineValue&) = delete;
  TEngineValue& operator=(const TEngineValue&) = delete;
  JSValueConst Get() const { return value_; }
  bool IsException() const { return JS_IsException(value_); }
  void Reset(JSValue value) {
    JS_FreeValue(ctx_, value_);
    value_ = value;
  }

 private:
  JSContext* ctx_;
  JSValue value_;
};

// The engine's String.prototype.substring; JS_EXCEPTION when it cannot be
// read.
JSValue TakeSubstring(JSContext* ctx) {
  const TEngineValue global(ctx, JS_GetGlobalObject(ctx));
  if (global.IsException()) return JS_EXCEPTION;
  const TEngineValue string(ctx, JS_GetPropertyStr(ctx, global.Get(), "String"));
  if (string.IsException()) return JS_EXCEPTION;
  const TEngineValue prototype(ctx, JS_GetPropertyStr(ctx, string.Get(), "prototype"));
  if (prototype.IsException()) return JS_EXCEPTION;
  JSValue substring = JS_GetPropertyStr(ctx, prototype.Get(), "substring");
  if (!JS_IsFunction(ctx, substring)) {
    JS_FreeValue(ctx, substring);
    return JS_EXCEPTION;
  }
  return substring;
}

// A string the engine made from a value; released when it goes out of scope.
class TEngineText {
 public:
  TEngineText(JSContext* ctx, JSValueConst value) : ctx_(ctx) {
    text_ = JS_ToCStringLen2(ctx, &length_, value, 0);
  }
  ~TEngineText() {
    if (text_ != nullptr) JS_FreeCString(ctx_, text_);
  }
  TEngineText(const TEngineText&) = delete;
  TEngineText& operator=(const TEngineText&) = delete;
  bool Ok() const { return text_ != nullptr; }
  // By the length the engine gives, so a zero character stays in the text.
  std::string_view View() const { return {text_, length_}; }

 private:
  JSContext* ctx_;
  const char* text_ = nullptr;
  std::size_t length_ = 0;
};

JSValue NewText(JSContext* ctx, std::string_view bytes) {
  const std::string text = BytesToScriptText(bytes);
  return JS_NewStringLen(ctx, text.data(), text.size());
}

JSValue DateValue(JSContext* ctx, TDateTime date) {
  return date > 0 ? NewText(ctx, FormatDateTimeText(date)) : JS_NULL;
}

// The properties a script reads by name (lower-cased); any other name reads
// the item's metadata value.
struct TScriptProperty {
  std::string_view Name;
  JSValue (*Get)(JSContext* ctx, TRunContext& run, TRenInfo& item);
};

constexpr TScriptProperty kProperties[] = {
    {"name", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.Name()); }},
    {"newname", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.NewName); }},
    {"path", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.Path()); }},
    {"newpath", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.NewPath()); }},
    {"ext", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.Extension()); }},
    {"extension", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.Extension()); }},
    {"newext", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.NewExt()); }},
    {"newbasename", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.NewBasename()); }},
    {"filename", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.Filename()); }},
    {"errormessage", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.ErrorMessage); }},
    {"errorcode",
     [](JSContext* c, TRunContext&, TRenInfo& i) { return JS_NewInt32(c, StatusNumber(i.ErrorCode)); }},
    {"size", [](JSContext* c, TRunContext&, TRenInfo& i) { return JS_NewInt64(c, i.Size()); }},
    {"isimage", [](JSContext* c, TRunContext&, TRenInfo& i) { return JS_NewBool(c, i.IsImage); }},
    {"isvideo", [](JSContext* c, TRunContext&, TRenInfo& i) { return JS_NewBool(c, i.IsVideo); }},
    {"isaudio", [](JSContext* c, TRunContext&, TRenInfo& i) { return JS_NewBool(c, i.IsAudio); }},
    {"isdocument", [](JSContext* c, TRunContext&, TRenInfo& i) { return JS_NewBool(c, i.IsDocument); }},
    {"mediatype", [](JSContext* c, TRunContext&, TRenInfo& i) { return NewText(c, i.MediaType()); }},
    {"mediadate",
     [](JSContext* c, TRunContext& r, TRenInfo& i) { return DateValue(c, i.Meta(r).Media().MediaDate); }},
    {"modifieddate", [](JSContext* c, TRunContext&, TRenInfo& i) { return DateValue(c, i.ModifiedDate()); }},
    {"createddate", [](JSContext* c, TRunContext&, TRenInfo& i) { return DateValue(c, i.CreatedDate()); }},
};

// A folder a script gives: relative to the item's old folder with "." and
// ".." steps folded, as the output folder takes it; "" keeps the old folder.
void SetScriptNewPath(TRenInfo& item, const std::string& folder) {
  if (folder.empty()) {
    item.ResetNewPath();
  } else if (folder[0] == kPathDelim) {
    item.SetNewPath(folder);
  } else {
    const std::string base = ExpandFileName(std::string(item.Path()));
    item.SetNewPath(
        std::filesystem::path(IncludeTrailingPathDelimiter(base) + folder).lexically_normal().string());
  }
}

}  // namespace

void SetScriptLimitsForTesting(const TScriptLimits* limits) {
  if (limits != nullptr)
    LimitsOverride() = *limits;
  else
    LimitsOverride().reset();
}

// The engine's interrupt handler and the six natives. Each native declares
// one argument, so the engine pads argv to one value: the argument count,
// not argv, tells how many were given.
struct TScriptCallbacks {
  using TRun = TBatchMethod_Script_QuickJS;
  using TBody = JSValue (*)(TRun& run, JSContext* ctx, int argc, JSValueConst* argv);

  static int Interrupt(JSRuntime* /*rt*/, void* opaque) {
    return static_cast<TRun*>(opaque)->ShouldStop() ? 1 : 0;
  }

  // What the engine throws when its interrupt handler stops the script: an
  // InternalError "interrupted" that the script cannot catch.
  static JSValue ThrowInterrupted(JSContext* ctx) {
    JS_ThrowInternalError(ctx, "%s", "interrupted");
    const JSValue error = JS_GetException(ctx);
    JS_SetUncatchableError(ctx, error, 1);
    return JS_Throw(ctx, error);
  }

  // The engine asks its interrupt handler only every so many steps of the
  // script, so a native that runs long (a huge text, a slow ExifTool) could
  // carry a short script past the time limit unseen: each native asks before
  // and after its work, and past the limit stops the script as the handler
  // does.
  template <TBody Body>
  static JSValue Native(JSContext* ctx, JSValueConst /*thisValue*/, int argc, JSValueConst* argv) {
    TRun& run = *static_cast<TRun*>(JS_GetContextOpaque(ctx));
    try {
      if (run.ShouldStop()) return ThrowInterrupted(ctx);
      const JSValue result = Body(run, ctx, argc, argv);
      if (!run.ShouldStop()) return result;
      if (JS_IsException(result))
        JS_FreeValue(ctx, JS_GetException(ctx));
      else
        JS_FreeValue(ctx, result);
      return ThrowInterrupted(ctx);
    } catch (const std::exception& e) {
      // The script may catch this, but the interrupt handler stops it at its
      // next poll, and Run raises the exception itself.
      run.failure_ = std::current_exception();
      return JS_ThrowInternalError(ctx, "%s", e.what());
    } catch (...) {
      run.failure_ = std::current_exception();
      return JS_ThrowInternalError(ctx, "%s", "native function failed");
    }
  }

  // After a conversion that failed and left its exception pending: while the
  // script runs on, the exception is dropped and the caller goes on with ""
  // or no item; once it is being stopped the pending exception is the
  // interruption, and false tells the caller to return JS_EXCEPTION.
  static bool DropFailure(TRun& run, JSContext* ctx) {
    if (run.Stopping()) return false;
    JS_FreeValue(ctx, JS_GetException(ctx));
    return true;
  }

  // The text of a value by the language's string conversion, as bytes, or
  // its first maxBytes bytes; "" when it cannot be converted. false: return
  // JS_EXCEPTION. Only the part kept is converted: each UTF-16 unit of the
  // string gives at least one byte, and of a string cut after maxBytes + 1
  // units only the last unit (half of a pair) can differ from the bytes of
  // the whole string.
  static bool ToText(TRun& run, JSContext* ctx, JSValueConst value, std::string& text,
                     std::size_t maxBytes = std::string::npos) {
    text.clear();
    TEngineValue string(ctx, JS_IsString(value) ? JS_DupValue(ctx, value) : JS_ToString(ctx, value));
    if (string.IsException()) return DropFailure(run, ctx);
    if (maxBytes != std::string::npos) {
      std::int64_t units = 0;
      const TEngineValue length(ctx, JS_GetProperty(ctx, string.Get(), run.engine_->Length));
      if (length.IsException() || JS_ToInt64(ctx, &units, length.Get()) < 0) return DropFailure(run, ctx);
      if (units > 0 && maxBytes < static_cast<std::uint64_t>(units) - 1) {
        JSValue bounds[] = {JS_NewInt32(ctx, 0), JS_NewInt64(ctx, static_cast<std::int64_t>(maxBytes) + 1)};
        string.Reset(JS_Call(ctx, run.engine_->Substring, string.Get(), 2, bounds));
        if (string.IsException()) return DropFailure(run, ctx);
      }
    }
    const TEngineText converted(ctx, string.Get());
    if (!converted.Ok()) return DropFailure(run, ctx);
    text = ScriptTextToBytes(converted.View());
    if (text.size() > maxBytes) text.resize(maxBytes);
    return true;
  }

  // The item an index argument names; nullptr when the index is outside the
  // list or cannot be converted. false: return JS_EXCEPTION.
  static bool ItemArg(TRun& run, JSContext* ctx, JSValueConst value, TRenInfo*& item, std::int32_t& index) {
    item = nullptr;
    if (JS_ToInt32(ctx, &index, value) < 0) return DropFailure(run, ctx);
    item = run.GetScriptItem(index);
    return true;
  }

  static JSValue AppLog(TRun& run, JSContext* ctx, int argc, JSValueConst* argv) {
    TRenInfo* item = nullptr;
    std::int32_t index = 0;
    if (argc < 2) return JS_UNDEFINED;
    if (!ItemArg(run, ctx, argv[0], item, index)) return JS_EXCEPTION;
    if (item == nullptr || item->ScriptLog().size() >= kMaxLogBytes) return JS_UNDEFINED;
    // The logs of the whole run have one bound too: 20,000 items each
    // logging their 64 KiB would hold 1.3 GB that nothing ever shows.
    TRunContext& context = run.Context();
    const std::size_t room = std::min(kMaxLogBytes - item->ScriptLog().size(), context.ScriptLogRoom());
    if (room == 0) return JS_UNDEFINED;
    // Every value is converted to a string (which may run the script's own
    // code), but only as much of it as the log has room for becomes bytes.
    std::string line;
    for (int i = 1; i < argc; ++i) {
      std::string text;
      if (!ToText(run, ctx, argv[i], text, room - std::min(room, line.size()))) return JS_EXCEPTION;
      if (line.size() >= room) continue;
      if (i > 1) line += ", ";
      line += text;
    }
    line += "\r\n";
    std::string log = item->ScriptLog();
    log.append(line, 0, context.TakeScriptLogRoom(std::min(line.size(), room)));
    item->SetScriptLog(std::move(log));
    return JS_UNDEFINED;
  }

  static JSValue ParseTags(TRun& run, JSContext* ctx, int argc, JSValueConst* argv) {
    TRenInfo* item = nullptr;
    std::int32_t index = 0;
    std::string text;
    if (argc < 2) return JS_UNDEFINED;
    if (!ItemArg(run, ctx, argv[0], item, index)) return JS_EXCEPTION;
    if (item == nullptr) return JS_UNDEFINED;
    if (!ToText(run, ctx, argv[1], text)) return JS_EXCEPTION;
    return NewText(ctx, ReplaceTags(run.Context(), NormalizeTags(run.Context(), text), index, *item));
  }

  static JSValue ExifToolValue(TRun& run, JSContext* ctx, int argc, JSValueConst* argv) {
    TRenInfo* item = nullptr;
    std::int32_t index = 0;
    std::string tag;
    if (argc < 2) return JS_UNDEFINED;
    if (!ItemArg(run, ctx, argv[0], item, index)) return JS_EXCEPTION;
    if (item == nullptr) return JS_UNDEFINED;
    if (!ToText(run, ctx, argv[1], tag)) return JS_EXCEPTION;
    std::string value;
    try {
      value = brix::ExifToolValue(run.Context(), *item, tag);
    } catch (const EExifToolError& e) {
      // As the "exiftool" tag does: the item keeps going, with the reason.
      if (item->ErrorCode == TStatus::Ok) {
        item->SetErrorCode(TStatus::NoExifToolValue);
        item->ErrorMessage = e.what();
      }
    }
    return NewText(ctx, value);
  }

  static JSValue Metadata(TRun& run, JSContext* ctx, int argc, JSValueConst* argv) {
    TRenInfo* item = nullptr;
    std::int32_t index = 0;
    std::string field;
    if (argc < 2) return JS_UNDEFINED;
    if (!ItemArg(run, ctx, argv[0], item, index)) return JS_EXCEPTION;
    if (item == nullptr) return JS_UNDEFINED;
    if (!ToText(run, ctx, argv[1], field)) return JS_EXCEPTION;
    return NewText(ctx, item->Meta(run.Context()).Value(field));
  }

  static JSValue RenInfoProperty(TRun& run, JSContext* ctx, int argc, JSValueConst* argv) {
    TRenInfo* item = nullptr;
    std::int32_t index = 0;
    std::string name;
    if (argc < 2) return JS_UNDEFINED;
    if (!ItemArg(run, ctx, argv[0], item, index)) return JS_EXCEPTION;
    if (item == nullptr) return JS_UNDEFINED;
    if (!ToText(run, ctx, argv[1], name)) return JS_EXCEPTION;
    name = LowerCaseASCII(name);
    for (const TScriptProperty& property : kProperties)
      if (property.Name == name) return property.Get(ctx, run.Context(), *item);
    return NewText(ctx, item->Meta(run.Context()).Value(name));
  }

  static JSValue SetRenInfoProperty(TRun& run, JSContext* ctx, int argc, JSValueConst* argv) {
    TRenInfo* item = nullptr;
    std::int32_t index = 0;
    std::string name;
    if (argc < 3) return JS_UNDEFINED;
    if (!ItemArg(run, ctx, argv[0], item, index)) return JS_EXCEPTION;
    if (item == nullptr) return JS_UNDEFINED;
    if (!ToText(run, ctx, argv[1], name)) return JS_EXCEPTION;
    name = LowerCaseASCII(name);
    const bool newName = name == "newname";
    if (!newName && name != "newpath") return JS_TRUE;
    std::string value;
    if (!ToText(run, ctx, argv[2], value, kMaxPropertyBytes + 1)) return JS_EXCEPTION;
    if (value.size() > kMaxPropertyBytes)
      return JS_ThrowRangeError(ctx, "%s longer than %zu bytes", newName ? "newName" : "newPath",
                                kMaxPropertyBytes);
    if (newName)
      item->NewName = std::move(value);
    else
      SetScriptNewPath(*item, value);
    return JS_TRUE;
  }

  // Installs the natives on the global object; false when the engine could
  // not make them.
  static bool InstallNatives(JSContext* ctx) {
    struct TNative {
      const char* Name;
      JSCFunction* Function;
    };
    static constexpr TNative kNatives[] = {
        {"appLog", &Native<AppLog>},
        {"parseTags", &Native<ParseTags>},
        {"exifToolValue", &Native<ExifToolValue>},
        {"metadata", &Native<Metadata>},
        {"RenInfoProperty", &Native<RenInfoProperty>},
        {"SetRenInfoProperty", &Native<SetRenInfoProperty>},
    };
    const JSValue global = JS_GetGlobalObject(ctx);
    bool installed = !JS_IsException(global);
    for (const TNative& native : kNatives) {
      if (!installed) break;
      // JS_SetPropertyStr takes the function value over, also when it fails.
      const JSValue function = JS_NewCFunction2(ctx, native.Function, native.Name, 1, JS_CFUNC_generic, 0);
      installed = !JS_IsException(function) && JS_SetPropertyStr(ctx, global, native.Name, function) >= 0;
    }
    JS_FreeValue(ctx, global);
    if (!installed) JS_FreeValue(ctx, JS_GetException(ctx));
    return installed;
  }
};

TRenInfo* TBatchMethod_Script_QuickJS::GetScriptItem(std::int64_t index) const {
  if (Items == nullptr || index < 0 || static_cast<std::uint64_t>(index) >= Items->size()) return nullptr;
  return (*Items)[static_cast<std::size_t>(index)];
}

bool TBatchMethod_Script_QuickJS::ShouldStop() {
  if (Stopping()) return true;
  try {
    // A signal stops the script at once; Run then ends the batch with it.
    StopWhenInterrupted();
    const std::int64_t elapsed = MonotonicMs() - startMs_;
    if (elapsed < limitMs_) return false;
    timedOut_ = true;
    errorText_ = "Script timeout: Running time: " + std::to_string(elapsed) + "ms";
  } catch (...) {
    failure_ = std::current_exception();
  }
  return true;
}

std::string TBatchMethod_Script_QuickJS::PreludeText(std::size_t itemCount) {
  constexpr std::string_view kElement = "new Proxy(new RenInfo(";
  constexpr std::string_view kElementEnd = "), renInfoHandler)";
  std::string text;
  text.reserve(1500 + itemCount * (kElement.size() + kElementEnd.size() + 8));
  AppendLine(text,
             "var log = function(val) { var valType = typeof val; appLog(app.currentItem == null ? -1 : "
             "app.currentIndex, valType == \"object\" ? JSON.stringify(val, null, 2) : String(val)) };");
  AppendLine(text,
             "function RenInfo(index) { this.index = index; this.metadata = function(field) { return "
             "metadata(index, field); } };");
  AppendLine(text,
             "var renInfoHandler = {get: function(target, prop, receiver) { if (prop == 'index') { return "
             "target.index; } if (prop == 'metadata') { return target[prop].bind(target); } return "
             "RenInfoProperty(target.index, prop); }, set: function(target, prop, value) { return "
             "SetRenInfoProperty(target.index, prop, value); }};");
  text += "var items = [";
  for (std::size_t i = 0; i < itemCount; ++i) {
    if (i > 0) text += ',';
    text += kElement;
    text += std::to_string(i);
    text += kElementEnd;
  }
  AppendLine(text, "];");
  AppendLine(text,
             "var app = {parseTags: function(tags) { return parseTags(app.currentIndex, tags); }, "
             "exifToolValue: function(tags) { return exifToolValue(app.currentIndex, tags); }, log: log, "
             "currentIndex: 0, currentItem: null, itemCount: items.length, prevItem: null, getItem: "
             "function(index) { return items[index]; }, metadata: function(field) { return "
             "metadata(app.currentIndex, field); } };");
  AppendLine(text, "var console = {log: log};");
  AppendLine(text, "var document = app;");
  AppendLine(text, "var window = app;");
  return text;
}

std::string TBatchMethod_Script_QuickJS::ItemFunctionText(const std::string& script) {
  return "var _itemFunc = function(index, item) { " + script + "}";
}

std::string TBatchMethod_Script_QuickJS::LoopText(TApplyTo applyTo) {
  std::string_view result = "newName+item.ext";
  if (applyTo == kApplyToExtension)
    result = "item.newBasename+((newName!='' && newName[0]=='.')?'':'.')+newName";
  else if (applyTo == kApplyToNameAndExtension)
    result = "newName";
  std::string text;
  AppendLine(text, "for (var index=0; index<app.itemCount; index++ ) {");
  AppendLine(text, "var item = items[index];");
  AppendLine(text, "app.currentIndex = index;");
  AppendLine(text, "app.currentItem = item;");
  AppendLine(text, "var newName = _itemFunc.call(item, index, item);");
  AppendLine(text, "item.newName = (newName == undefined) ? item.newName : " + std::string(result) + ";");
  AppendLine(text, "app.prevItem = item;");
  AppendLine(text, "}");
  return text;
}

void TBatchMethod_Script_QuickJS::Evaluate(JSContext* ctx, const std::string& source) {
  // The source ends at its first zero byte.
  const JSValue result =
      JS_Eval(ctx, source.c_str(), std::strlen(source.c_str()), "main", JS_EVAL_TYPE_GLOBAL);
  if (!JS_IsException(result)) {
    JS_FreeValue(ctx, result);
    return;
  }
  const JSValue exception = JS_GetException(ctx);
  // A time-out, or a native's own failure, keeps its own account of the end.
  if (!Stopping()) {
    std::string text;
    const TEngineText converted(ctx, exception);
    if (converted.Ok())
      text = ScriptTextToBytes(converted.View());
    else
      JS_FreeValue(ctx, JS_GetException(ctx));
    // Converting may run script code, which the time limit can stop.
    if (!Stopping()) errorText_ = text.empty() ? kScriptError : text;
  }
  JS_FreeValue(ctx, exception);
}

void TBatchMethod_Script_QuickJS::Run() {
  errorText_.clear();
  timedOut_ = false;
  failure_ = nullptr;
  engine_ = nullptr;
  const TScriptLimits limits = Limits();
  const std::size_t count = Items != nullptr ? Items->size() : 0;
  startMs_ = MonotonicMs();
  limitMs_ = limits.TimeBaseMs + limits.TimePerItemMs * static_cast<std::int64_t>(count);

  const std::string sources[] = {PreludeText(count), Prescript, ItemFunctionText(Script), LoopText(ApplyTo)};

  {
    // Made here, in Run's frame: the engine takes the top of its stack
    // (for the stack limit) when the runtime is created.
    TScriptEngine engine;
    engine.Runtime = JS_NewRuntime();
    if (engine.Runtime != nullptr) {
      JS_SetMemoryLimit(engine.Runtime, limits.MemoryBaseBytes + limits.MemoryPerItemBytes * count);
      JS_SetMaxStackSize(engine.Runtime, kStackBytes);
      JS_SetGCThreshold(engine.Runtime, kGcBaseBytes + kGcBytesPerItem * count);
      JS_SetInterruptHandler(engine.Runtime, &TScriptCallbacks::Interrupt, this);
      engine.Context = JS_NewContext(engine.Runtime);
    }
    if (engine.Context == nullptr) {
      errorText_ = kEngineFailed;
      return;
    }
    JS_SetContextOpaque(engine.Context, this);
    engine.Substring = TakeSubstring(engine.Context);
    engine.Length = JS_NewAtom(engine.Context, "length");
    if (JS_IsException(engine.Substring) || engine.Length == JS_ATOM_NULL ||
        !TScriptCallbacks::InstallNatives(engine.Context)) {
      errorText_ = kEngineFailed;
      return;
    }
    engine_ = &engine;
    for (const std::string& source : sources) {
      if (!errorText_.empty() || failure_ != nullptr) break;
      Evaluate(engine.Context, source);
    }
    engine_ = nullptr;
  }
  if (failure_ != nullptr) std::rethrow_exception(failure_);
}

}  // namespace brix
