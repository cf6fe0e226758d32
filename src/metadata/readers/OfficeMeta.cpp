// Zip access over a stream and the property walks of the document readers;
// see OfficeMeta.h.
#include "metadata/readers/OfficeMeta.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace brix {

namespace {

// The source handed to libzip: reads and seeks on the caller's stream, and
// turns its exceptions into libzip read errors (none may cross the C code).
struct TStreamSource {
  TStream& stream;
  // Holds the last failure until libzip collects it through ZIP_SOURCE_ERROR. ExtractZipEntries
  // initialises and finalises it, so it has to outlive the archive.
  zip_error_t error;
};

// libzip drives the source through this one function, with the command deciding what data and
// length mean. A failure returns -1 after its reason is stored in source.error.
zip_int64_t StreamSourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  TStreamSource& source = *static_cast<TStreamSource*>(userdata);
  try {
    switch (command) {
      // Rewinds because the caller may hand the stream over at any position, while libzip counts
      // offsets from the start of the archive.
      case ZIP_SOURCE_OPEN: source.stream.Seek(0); return 0;
      case ZIP_SOURCE_READ: {
        // One call delivers at most 1 MiB. A shorter count than asked for is a valid answer, and 0
        // means the end of the data.
        const std::size_t count = static_cast<std::size_t>(std::min<zip_uint64_t>(length, 1u << 20));
        return static_cast<zip_int64_t>(source.stream.Read(data, count));
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        // Yields null and sets the error when libzip's buffer is too small for a zip_stat_t.
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(source.stream.Size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
      // Nothing to release: the stream belongs to the caller and the state is a local of
      // ExtractZipEntries.
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_SEEK: {
        // Turns the offset and its origin (start, current position or end) into an absolute
        // position. A result before 0 or past Size() comes back negative with the error set, so
        // the stream is not moved.
        const zip_int64_t position = zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(source.stream.Position()),
            static_cast<zip_uint64_t>(source.stream.Size()), data, length, &source.error);
        if (position < 0) return -1;
        source.stream.Seek(position);
        return 0;
      }
      case ZIP_SOURCE_TELL: return source.stream.Position();
      // Announces a seekable, read-only source; the -1 ends the variable argument list.
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
      default: zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  } catch (const std::exception&) {
    zip_error_set(&source.error, ZIP_ER_READ, 0);
    return -1;
  }
}

struct TZipCloser {
  // Discarding closes the archive without writing anything back, which suits one opened read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct TZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// The entry inflated in chunks, at most kMaxZipEntrySize bytes and never
// more than the central directory states (the inflater itself goes on past
// a size that is too small).
std::string InflateEntry(zip_t* archive, zip_uint64_t index, const char* name) {
  std::int64_t limit = kMaxZipEntrySize;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0) {
    // An entry that declares too much is refused here, before any of it is inflated. The loop
    // below still enforces the limit on the bytes that really come out.
    if (st.size > static_cast<zip_uint64_t>(kMaxZipEntrySize))
      throw EZipError(std::string("Zip entry too large: ") + name);
    limit = static_cast<std::int64_t>(st.size);
  }
  std::unique_ptr<zip_file_t, TZipFileCloser> file(zip_fopen_index(archive, index, 0));
  if (!file)
    throw EZipError(std::string("Cannot open zip entry ") + name + ": " +
                    ZipErrorText(zip_get_error(archive)));
  std::string content;
  std::array<char, 65536> chunk;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
    if (got < 0)
      throw EZipError(std::string("Cannot read zip entry ") + name + ": " +
                      ZipErrorText(zip_file_get_error(file.get())));
    if (got == 0) break;
    // With a stated size of 100,000, a full first chunk of 65,536 bytes leaves room for 34,464; a
    // second chunk longer than that throws before it is appended.
    const std::int64_t room = limit - static_cast<std::int64_t>(content.size());
    if (got > room) throw EZipError(std::string("Zip entry inflates past its size: ") + name);
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace

void ExtractZipEntries(TStream& stream, std::initializer_list<std::string_view> names,
                       const std::function<void(TMemoryStream& part, const std::string& name)>& extracted) {
  // libzip takes empty data for a new, empty archive.
  if (stream.Size() == 0) throw EZipError("Not a zip archive: no data");
  // A local that libzip keeps a pointer to, so every use of the archive has to end before this
  // function returns.
  TStreamSource state{stream, {}};
  zip_error_init(&state.error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(StreamSourceCallback, &state, &error);
  if (source == nullptr) {
    const std::string text = ZipErrorText(&error);
    zip_error_fini(&error);
    zip_error_fini(&state.error);
    throw EZipError("Cannot read zip archive: " + text);
  }
  std::unique_ptr<zip_t, TZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    // A failed open leaves the source with the caller; after a successful one the archive owns it
    // and frees it itself.
    zip_source_free(source);
    // The text is copied first because finalising the error may free the string it came from.
    const std::string text = ZipErrorText(&error);
    zip_error_fini(&error);
    zip_error_fini(&state.error);
    throw EZipError("Cannot open zip archive: " + text);
  }
  zip_error_fini(&error);
  // Finalises the error on every way out, including an exception from InflateEntry or from the
  // callback. Locals are destroyed in reverse order, so this has to stay declared before owned.
  struct TErrorFini {
    zip_error_t* error;
    ~TErrorFini() { zip_error_fini(error); }
  } fini{&state.error};
  // The archive goes before the state it reads through.
  std::unique_ptr<zip_t, TZipCloser> owned = std::move(archive);
  const zip_int64_t count = zip_get_num_entries(owned.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    // The raw flag returns the name's stored bytes without character set conversion, as the
    // byte-for-byte comparison needs.
    const char* raw = zip_get_name(owned.get(), index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) continue;
    const std::string name(raw);
    // Since the walk goes by index, a name stored twice is handed over twice.
    if (std::find(names.begin(), names.end(), std::string_view(name)) == names.end()) continue;
    TMemoryStream part(InflateEntry(owned.get(), index, raw));
    extracted(part, name);
  }
}

// ---- Office Open XML ----

void TOOXmlMeta::LoadFromStream(TStream& stream) {
  // Parts arrive in archive order, not in the order listed here, and an absent part just causes no
  // call.
  ExtractZipEntries(stream, {"docProps/core.xml", "docProps/app.xml", "docProps/custom.xml"},
                    [this](TMemoryStream& part, const std::string& name) { ParsePart(part, name); });
}

void TOOXmlMeta::ParsePart(TStream& stream, std::string_view archiveName) {
  stream.Seek(0);
  TXmlDocument doc;
  doc.Load(stream.ReadBytes(static_cast<std::uint64_t>(stream.Remaining())));
  const bool custom = archiveName == "docProps/custom.xml";
  // The properties lie two levels below Root(): this loop takes the first level, the two readers
  // the second.
  for (TXmlNode node = doc.Root().FirstChild(); node; node = node.NextSibling()) {
    if (custom)
      ReadCustomProperties(node);
    else
      ReadProperties(node);
  }
}

void TOOXmlMeta::ReadProperties(const TXmlNode& element) {
  for (TXmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    const std::string text = child.TextContent();
    // An empty element sets no field.
    if (!text.empty()) SetValue(NormalizeKey(child.Name()), text);
  }
}

void TOOXmlMeta::ReadCustomProperties(const TXmlNode& element) {
  for (TXmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    const TXmlAttribute name = child.Attribute("name");
    if (!name) continue;
    // The value sits in a typed child element: a property named Project holding
    // <vt:lpwstr>Blue</vt:lpwstr> sets Project to Blue. The name is used as written, without
    // NormalizeKey, and an empty value is still set.
    const std::string value = child.HasChildNodes() ? child.LastChild().TextContent() : child.TextContent();
    SetValue(name.Value(), value);
  }
}

// ---- OpenDocument ----

void TOdfMeta::LoadFromStream(TStream& stream) {
  ExtractZipEntries(stream, {"meta.xml"},
                    [this](TMemoryStream& part, const std::string&) { ParseMetaXml(part); });
}

void TOdfMeta::ParseMetaXml(TStream& stream) {
  stream.Seek(0);
  TXmlDocument doc;
  doc.Load(stream.ReadBytes(static_cast<std::uint64_t>(stream.Remaining())));
  // One level deeper than in ParsePart: the properties are the children of the elements passed to
  // ReadMetaElement.
  for (TXmlNode node = doc.Root().FirstChild(); node; node = node.NextSibling())
    for (TXmlNode child = node.FirstChild(); child; child = child.NextSibling()) ReadMetaElement(child);
}

void TOdfMeta::ReadMetaElement(const TXmlNode& element) {
  for (TXmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    const std::string key = NormalizeKey(child.Name());
    // The statistics element carries its figures as attributes, so its text content would not give
    // them.
    if (key == "DocumentStatistic") {
      ReadStatisticAttributes(child);
    } else {
      const std::string text = child.TextContent();
      if (!text.empty()) SetValue(key, text);
    }
  }
}

void TOdfMeta::ReadStatisticAttributes(const TXmlNode& element) {
  // Each attribute with a value becomes a field of its own: meta:page-count="3" stores 3 under the
  // normalized attribute name.
  for (TXmlAttribute a = element.FirstAttribute(); a; a = element.NextAttribute(a)) {
    const std::string value = a.Value();
    if (!value.empty()) SetValue(NormalizeKey(a.Name()), value);
  }
}

}  // namespace brix
