// Tag names and value texts; see ExifTagNames.h. Rows are kept in the order
// of the published lists so they can be checked line by line.
#include "metadata/ExifTagNames.h"

#include <algorithm>
#include <array>

namespace brix {

namespace {

// Turns the numeric tags and values met in a directory into names and descriptive texts, all from
// constant tables. The lists below are written for reading; sorted copies made at compile time
// serve the lookups, except for GPS, where the tag itself is the row index. TagName picks the
// table by its kind, and HasValueTexts and ValueText go through one index from tag to text rows. A
// failed lookup gives an empty view, and TExif::ReadEntry stores nothing for an entry without a
// name. This list is not in tag order (0x0213 comes before 0x010E), so it must not be searched by
// halving.
constexpr std::array<TTagNameRow, 104> kMainTags{{
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},
    {0x0106, "PhotometricInterpretation"},
    {0x0112, "Orientation"},
    {0x0115, "SamplesPerPixel"},
    {0x011A, "XResolution"},
    {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"},
    {0x0128, "ResolutionUnit"},
    {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning"},
    {0x010E, "ImageDescription"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0131, "Software"},
    {0x0132, "DateTime"},
    {0x013B, "Artist"},
    {0x8298, "Copyright"},
    {0x9000, "ExifVersion"},
    {0xA000, "FlashpixVersion"},
    {0xA001, "ColorSpace"},
    {0xA500, "Gamma"},
    {0x9102, "CompressedBitsPerPixel"},
    {0xA002, "PixelXDimension"},
    {0xA003, "PixelYDimension"},
    {0x9286, "UserComment"},
    {0xA004, "RelatedSoundFile"},
    {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"},
    {0x9010, "OffsetTime"},
    {0x9011, "OffsetTimeOriginal"},
    {0x9012, "OffsetTimeDigitized"},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0x9400, "Temperature"},
    {0x9401, "Humidity"},
    {0x9402, "Pressure"},
    {0x9403, "WaterDepth"},
    {0x9404, "Acceleration"},
    {0x9405, "CameraElevationAngle"},
    {0xA420, "ImageUniqueID"},
    {0xA430, "CameraOwnerName"},
    {0xA431, "BodySerialNumber"},
    {0xA432, "LensSpecification"},
    {0xA433, "LensMake"},
    {0xA434, "LensModel"},
    {0xA435, "LensSerialNumber"},
    {0xA436, "ImageTitle"},
    {0xA437, "Photographer"},
    {0xA438, "ImageEditor"},
    {0xA439, "CameraFirmware"},
    {0xA43A, "RAWDevelopingSoftware"},
    {0xA43B, "ImageEditingSoftware"},
    {0xA43C, "MetadataEditingSoftware"},
    {0x829A, "ExposureTime"},
    {0x829D, "FNumber"},
    {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"},
    {0x8827, "PhotographicSensitivity"},
    {0x8828, "OECF"},
    {0x8830, "SensitivityType"},
    {0x8831, "StandardOutputSensitivity"},
    {0x8832, "RecommendedExposureIndex"},
    {0x8833, "ISOSpeed"},
    {0x8834, "ISOSpeedLatitudeyyy"},
    {0x8835, "ISOSpeedLatitudezzz"},
    {0x9201, "ShutterSpeedValue"},
    {0x9202, "ApertureValue"},
    {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"},
    {0x9205, "MaxApertureValue"},
    {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"},
    {0x9208, "LightSource"},
    {0x9209, "Flash"},
    {0x920A, "FocalLength"},
    {0x9214, "SubjectArea"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit"},
    {0xA214, "SubjectLocation"},
    {0xA215, "ExposureIndex"},
    {0xA217, "SensingMethod"},
    {0xA300, "FileSource"},
    {0xA401, "CustomRendered"},
    {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthIn35mmFilm"},
    {0xA406, "SceneCaptureType"},
    {0xA407, "GainControl"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40A, "Sharpness"},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"},
    {0xA460, "CompositeImage"},
    {0xA461, "SourceImageNumberOfCompositeImage"},
    {0xA462, "SourceExposureTimesOfCompositeImage"},
}};

// Tag n is row n.
constexpr std::array<TTagNameRow, 32> kGpsTags{{
    {0, "GPSVersionID"},        {1, "GPSLatitudeRef"},
    {2, "GPSLatitude"},         {3, "GPSLongitudeRef"},
    {4, "GPSLongitude"},        {5, "GPSAltitudeRef"},
    {6, "GPSAltitude"},         {7, "GPSTimeStamp"},
    {8, "GPSSatellites"},       {9, "GPSStatus"},
    {10, "GPSMeasureMode"},     {11, "GPSDOP"},
    {12, "GPSSpeedRef"},        {13, "GPSSpeed"},
    {14, "GPSTrackRef"},        {15, "GPSTrack"},
    {16, "GPSImgDirectionRef"}, {17, "GPSImgDirection"},
    {18, "GPSMapDatum"},        {19, "GPSDestLatitudeRef"},
    {20, "GPSDestLatitude"},    {21, "GPSDestLongitudeRef"},
    {22, "GPSDestLongitude"},   {23, "GPSDestBearingRef"},
    {24, "GPSDestBearing"},     {25, "GPSDestDistanceRef"},
    {26, "GPSDestDistance"},    {27, "GPSProcessingMethod"},
    {28, "GPSAreaInformation"}, {29, "GPSDateStamp"},
    {30, "GPSDifferential"},    {31, "GPSHPositioningError"},
}};

// Checked at compile time only, by the static_assert below. The parameter type fixes the size at
// 32, so a change of the GPS row count has to be made here too.
constexpr bool RowIsTag(const std::array<TTagNameRow, 32>& table) {
  // A row left out of the braces would be zero-filled, with tag 0 and an empty name, and fails
  // this test too, because 0 matches row 0 alone.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].Tag != i) return false;
  return true;
}
// GpsTagName indexes without comparing tags, so a misplaced row would give wrong names silently.
// With row 5 removed, index 5 would hold tag 6 and the build stops here.
static_assert(RowIsTag(kGpsTags), "GPS names are looked up by row");

// Ascending tag order (the published table read column by column).
constexpr std::array<TTagNameRow, 30> kNikonTags{{
    {0x0003, "ColorMode"},         {0x0004, "Quality"},
    {0x0005, "WhiteBalance"},      {0x0006, "Sharpness"},
    {0x0007, "FocusMode"},         {0x0008, "FlashSetting"},
    {0x0009, "FlashType"},         {0x000F, "ISOSelection"},
    {0x001A, "ImageProcessing"},   {0x0037, "MechanicalShutterCount"},
    {0x0080, "ImageAdjustment"},   {0x0081, "ToneComp"},
    {0x0082, "AuxiliaryLens"},     {0x0085, "ManualFocusDistance"},
    {0x0086, "DigitalZoom"},       {0x008D, "ColorHue"},
    {0x008F, "SceneMode"},         {0x0090, "LightSource"},
    {0x0095, "NoiseReduction"},    {0x009C, "SceneAssist"},
    {0x00A2, "ImageDataSize"},     {0x00A5, "ImageCount"},
    {0x00A6, "DeletedImageCount"}, {0x00A7, "ShutterCount"},
    {0x00A9, "ImageOptimization"}, {0x00AA, "Saturation"},
    {0x00AB, "VariProgram"},       {0x00AC, "ImageStabilization"},
    {0x00AD, "AFResponse"},        {0x00B3, "ToningEffect"},
}};

// ValueText compares row by row, so the numbers in these text lists may have gaps. A number that
// is not listed, such as 5 here, yields an empty text, which ReadEntry passes on in place of the
// number.
constexpr TValueTextRow kCompression[] = {{1, "uncompressed"}, {6, "JPEG"}};

// Numbering starts at 1, so a stored 0 finds no row and gives an empty text.
constexpr TValueTextRow kOrientation[] = {
    {1, "Horizontal (normal)"},
    {2, "Mirror horizontal"},
    {3, "Rotate 180"},
    {4, "Mirror vertical"},
    {5, "Mirror horizontal and rotate 270 CW"},
    {6, "Rotate 90 CW"},
    {7, "Mirror horizontal and rotate 90 CW"},
    {8, "Rotate 270 CW"},
};

// Shared by two tags, 0x0128 and 0xA210; a change to a text here shows in both values.
constexpr TValueTextRow kResolutionUnit[] = {{1, "None"}, {2, "inches"}, {3, "cm"}, {4, "mm"}, {5, "um"}};

constexpr TValueTextRow kExposureProgram[] = {
    {0, "Not Defined"},
    {1, "Manual"},
    {2, "Program AE"},
    {3, "Aperture-priority AE"},
    {4, "Shutter speed priority AE"},
    {5, "Creative (Slow speed)"},
    {6, "Action (High speed)"},
    {7, "Portrait"},
    {8, "Landscape"},
    {9, "Bulb"},
};

// Numbers 4 to 7 name combinations of the first three kinds. They are matched as whole numbers,
// not as bits, so each combination needs its own row.
constexpr TValueTextRow kSensitivityType[] = {
    {0, "Unknown"},
    {1, "Standard Output Sensitivity"},
    {2, "Recommended Exposure Index"},
    {3, "ISO Speed"},
    {4, "Standard Output Sensitivity and Recommended Exposure Index"},
    {5, "Standard Output Sensitivity and ISO Speed"},
    {6, "Recommended Exposure Index and ISO Speed"},
    {7, "Standard Output Sensitivity, Recommended Exposure Index and ISO Speed"},
};

// The jump from 6 to 255 is harmless because rows are compared by Value and never indexed by it.
constexpr TValueTextRow kMeteringMode[] = {
    {0, "Unknown"}, {1, "Average"},    {2, "Center-weighted average"},
    {3, "Spot"},    {4, "Multi-spot"}, {5, "Multi-segment"},
    {6, "Partial"}, {255, "Other"},
};

// Used for main tag 0x9208 only. The Nikon table has a LightSource of its own at 0x0090, which
// ReadEntry stores without consulting these texts.
constexpr TValueTextRow kLightSource[] = {
    {0, "Unknown"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten (Incandescent)"},
    {4, "Flash"},
    {9, "Fine Weather"},
    {10, "Cloudy"},
    {11, "Shade"},
    {12, "Daylight Fluorescent"},
    {13, "Day White Fluorescent"},
    {14, "Cool White Fluorescent"},
    {15, "White Fluorescent"},
    {16, "Warm White Fluorescent"},
    {17, "Standard Light A"},
    {18, "Standard Light B"},
    {19, "Standard Light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO Studio Tungsten"},
    {255, "Other"},
};

// The number is a set of bits: 1 fired, 2 and 4 the return light, 8 and 16 the mode, 32 no flash
// function, 64 red-eye reduction. For example 89 = 64 + 16 + 8 + 1 reads as auto, fired, red-eye
// reduction. The lookup does not take the bits apart, so a combination without a row, such as 33,
// gives an empty text.
constexpr TValueTextRow kFlash[] = {
    {0, "No Flash"},
    {1, "Fired"},
    {5, "Fired, Return not detected"},
    {7, "Fired, Return detected"},
    {8, "On, Did not fire"},
    {9, "On, Fired"},
    {13, "On, Return not detected"},
    {15, "On, Return detected"},
    {16, "Off, Did not fire"},
    {20, "Off, Did not fire, Return not detected"},
    {24, "Auto, Did not fire"},
    {25, "Auto, Fired"},
    {29, "Auto, Fired, Return not detected"},
    {31, "Auto, Fired, Return detected"},
    {32, "No flash function"},
    {48, "Off, No flash function"},
    {65, "Fired, Red-eye reduction"},
    {69, "Fired, Red-eye reduction, Return not detected"},
    {71, "Fired, Red-eye reduction, Return detected"},
    {73, "On, Red-eye reduction"},
    {77, "On, Red-eye reduction, Return not detected"},
    {79, "On, Red-eye reduction, Return detected"},
    {80, "Off, Red-eye reduction"},
    {88, "Auto, Did not fire, Red-eye reduction"},
    {89, "Auto, Fired, Red-eye reduction"},
    {93, "Auto, Fired, Red-eye reduction, Return not detected"},
    {95, "Auto, Fired, Red-eye reduction, Return detected"},
};

// The values near 0xFFFF are ordinary rows; Value is 32 bits wide, so a number read from a LONG
// entry is compared in full, without being cut to 16 bits.
constexpr TValueTextRow kColorSpace[] = {
    {1, "sRGB"},
    {2, "Adobe RGB"},
    {0xFFFD, "Wide Gamut RGB"},
    {0xFFFE, "ICC Profile"},
    {0xFFFF, "Uncalibrated"},
};

constexpr TValueTextRow kSensingMethod[] = {
    {1, "Monochrome area"},
    {2, "One-chip color area"},
    {3, "Two-chip color area"},
    {4, "Three-chip color area"},
    {5, "Color sequential area"},
    {6, "Monochrome linear"},
    {7, "Trilinear"},
    {8, "Color sequential linear"},
};

// ReadEntry takes the first byte as the number when an UNDEFINED entry has at most 4 bytes, so a
// stored byte 3 becomes "Digital Camera".
constexpr TValueTextRow kFileSource[] = {
    {1, "Film Scanner"}, {2, "Reflection Print Scanner"}, {3, "Digital Camera"}};

constexpr TValueTextRow kExposureMode[] = {{0, "Auto"}, {1, "Manual"}, {2, "Auto bracket"}};

// Applies to main tag 0xA403. The WhiteBalance of the Nikon table, tag 0x0005, keeps the value as
// it was read.
constexpr TValueTextRow kWhiteBalance[] = {{0, "Auto"}, {1, "Manual"}};

constexpr TValueTextRow kSceneCaptureType[] = {
    {0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night"}, {4, "Other"},
};

constexpr TValueTextRow kGainControl[] = {
    {0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"}, {4, "High gain down"},
};

// Serves three tags: contrast, saturation and sharpness (0xA408 to 0xA40A). Giving one of them
// different wording takes a separate list.
constexpr TValueTextRow kNormalLowHigh[] = {{0, "Normal"}, {1, "Low"}, {2, "High"}};

constexpr TValueTextRow kCompositeImage[] = {
    {0, "unknown"},
    {1, "non-composite image"},
    {2, "General composite image"},
    {3, "Composite image captured when shooting"},
};

// Each row holds a span over one of the arrays above, not a copy, so those arrays need static
// storage. A tag listed here loses its plain number: ReadEntry replaces it with the text, even
// when that text is empty.
constexpr std::array<TValueTextTable, 20> kValueTexts{{
    {0x0103, kCompression},    {0x0112, kOrientation},     {0x0128, kResolutionUnit},
    {0xA210, kResolutionUnit}, {0x8822, kExposureProgram}, {0x8830, kSensitivityType},
    {0x9207, kMeteringMode},   {0x9208, kLightSource},     {0x9209, kFlash},
    {0xA001, kColorSpace},     {0xA217, kSensingMethod},   {0xA300, kFileSource},
    {0xA402, kExposureMode},   {0xA403, kWhiteBalance},    {0xA406, kSceneCaptureType},
    {0xA407, kGainControl},    {0xA408, kNormalLowHigh},   {0xA409, kNormalLowHigh},
    {0xA40A, kNormalLowHigh},  {0xA460, kCompositeImage},
}};

// Every entry of a directory looks its tag up: the tables sorted by tag,
// at compile time, for a binary search. The sort is stable, so of two rows
// of one tag the one listed first is found, as a scan of the list finds it.
template <class Row, std::size_t N>
constexpr std::array<Row, N> SortedByTag(const std::array<Row, N>& rows) {
  // Works on a copy, so the public table functions can still hand out the rows in their listed
  // order.
  std::array<Row, N> sorted = rows;
  // Insertion sort: rows before i are already in order. Its quadratic cost falls on the compiler,
  // as the results are constexpr.
  for (std::size_t i = 1; i < N; ++i) {
    // The row is saved first because the shifting below overwrites its slot.
    const Row row = sorted[i];
    std::size_t j = i;
    // The strict comparison stops at an equal tag, which is what makes the sort stable. In the
    // main table 0x010E starts at index 13, moves past the eight rows from 0x0213 down to 0x0112,
    // and settles at index 5 after 0x0106.
    for (; j > 0 && sorted[j - 1].Tag > row.Tag; --j) sorted[j] = sorted[j - 1];
    sorted[j] = row;
  }
  return sorted;
}

// The copy repeats only tags and views; the name characters are the same string literals.
constexpr auto kMainTagsByTag = SortedByTag(kMainTags);
// The Nikon rows are ascending already, so this changes nothing now, but a row added out of order
// would still be found.
constexpr auto kNikonTagsByTag = SortedByTag(kNikonTags);
constexpr auto kValueTextsByTag = SortedByTag(kValueTexts);

// Needs rows in ascending tag order, so pass a ByTag table and not a listed one. The result points
// into the array given, which must therefore outlive it; the tables here last as long as the
// program.
template <class Row, std::size_t N>
const Row* FindSorted(const std::array<Row, N>& sorted, std::uint16_t tag) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), tag,
                                   [](const Row& row, std::uint16_t t) { return row.Tag < t; });
  // lower_bound stops at the first tag not below the one sought, so a miss may land on a
  // neighbour: 0x0111 lands on 0x0112 and is rejected. The end test must come first, since a tag
  // above the last row leaves nothing to dereference.
  return it != sorted.end() && it->Tag == tag ? &*it : nullptr;
}

template <std::size_t N>
std::string_view Find(const std::array<TTagNameRow, N>& sorted, std::uint16_t tag) {
  const TTagNameRow* row = FindSorted(sorted, tag);
  return row != nullptr ? row->Name : std::string_view();
}

const TValueTextTable* FindTexts(std::uint16_t tag) { return FindSorted(kValueTextsByTag, tag); }

}  // namespace

// Hands out the listed order, not the sorted one; callers that want one tag should use
// MainTagName.
std::span<const TTagNameRow> MainTagTable() { return kMainTags; }
std::span<const TTagNameRow> GpsTagTable() { return kGpsTags; }
std::span<const TTagNameRow> NikonTagTable() { return kNikonTags; }
std::span<const TValueTextTable> ValueTextTables() { return kValueTexts; }

std::string_view MainTagName(std::uint16_t tag) { return Find(kMainTagsByTag, tag); }
// The bound check comes before the index, so tags from 32 up give an empty name instead of reading
// past the table.
std::string_view GpsTagName(std::uint16_t tag) { return tag < kGpsTags.size() ? kGpsTags[tag].Name : ""; }
std::string_view NikonTagName(std::uint16_t tag) { return Find(kNikonTagsByTag, tag); }

// The same number means different things in different directories: tag 3 is GPSLongitudeRef in the
// GPS table and ColorMode in the Nikon one. The caller must therefore pass the kind of the
// directory being read.
std::string_view TagName(std::uint16_t tag, std::uint8_t tableKind) {
  switch (tableKind) {
    case kTagTableGps: return GpsTagName(tag);
    case kTagTableNikon: return NikonTagName(tag);
    default: return MainTagName(tag);
  }
}

// Takes no table kind, so the caller must first make sure the entry is from a main directory, as
// ReadEntry does. It tells a tag without texts from a number without a row; ValueText returns an
// empty view for both.
bool HasValueTexts(std::uint16_t tag) { return FindTexts(tag) != nullptr; }

// Finds the tag's list by binary search, then scans that short list; tag 0x0112 with value 6 gives
// "Rotate 90 CW". The view refers to a string literal, so it stays valid after the call.
std::string_view ValueText(std::uint16_t tag, std::uint32_t value) {
  if (const TValueTextTable* table = FindTexts(tag)) {
    for (const TValueTextRow& row : table->Texts)
      if (row.Value == value) return row.Text;
  }
  return {};
}

}  // namespace brix
