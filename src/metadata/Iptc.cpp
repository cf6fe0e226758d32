// The IPTC-IIM walker; see Iptc.h. Text is read as US-ASCII (no character-set
// dataset is honoured); extended datasets, whose size field has its top bit
// set, end the walk.
#include "metadata/Iptc.h"

#include <algorithm>
#include <array>

#include "common/StrUtils.h"
#include "metadata/FieldText.h"

namespace brix {

namespace {

// Walks a run of IPTC-IIM datasets and stores those it can name as text values. LoadFromStream
// finds the first dataset, reads each five-byte header and hands the content to ReadDataSet. That
// looks the name up by record and dataset number in the tables below, has FormatDataSetValue turn
// the bytes into text, and joins the values of a repeated dataset. A dataset starts where the one
// before it ended, so content that is not stored must still be passed over.
struct TDataSetRow {
  std::uint8_t DataSet;
  std::string_view Name;
};

constexpr TDataSetRow kRecord1[] = {
    {1, "Envelope"},   {2, "Application"},    {3, "NewsPhoto"},     {7, "PreObjectData"},
    {8, "ObjectData"}, {9, "PostObjectData"}, {240, "FotoStation"},
};

constexpr std::array<TDataSetRow, 65> kRecord2{{
    {0, "ApplicationRecordVersion"},
    {3, "ObjectTypeReference"},
    {4, "ObjectAttributeReference"},
    {5, "ObjectName"},
    {7, "EditStatus"},
    {8, "EditorialUpdate"},
    {10, "Urgency"},
    {12, "SubjectReference"},
    {15, "Category"},
    {20, "SupplementalCategories"},
    {22, "FixtureIdentifier"},
    {25, "Keywords"},
    {26, "ContentLocationCode"},
    {27, "ContentLocationName"},
    {30, "ReleaseDate"},
    {35, "ReleaseTime"},
    {37, "ExpirationDate"},
    {38, "ExpirationTime"},
    {40, "SpecialInstructions"},
    {42, "ActionAdvised"},
    {45, "ReferenceService"},
    {47, "ReferenceDate"},
    {50, "ReferenceNumber"},
    {55, "DateCreated"},
    {60, "TimeCreated"},
    {62, "DigitalCreationDate"},
    {63, "DigitalCreationTime"},
    {65, "OriginatingProgram"},
    {70, "ProgramVersion"},
    {75, "ObjectCycle"},
    {80, "By-line"},
    {85, "By-lineTitle"},
    {90, "City"},
    {92, "Sub-location"},
    {95, "Province-State"},
    {100, "Country-PrimaryLocationCode"},
    {101, "Country-PrimaryLocationName"},
    {103, "OriginalTransmissionReference"},
    {105, "Headline"},
    {110, "Credit"},
    {115, "Source"},
    {116, "CopyrightNotice"},
    {118, "Contact"},
    {120, "Caption-Abstract"},
    {121, "LocalCaption"},
    {122, "Writer-Editor"},
    {130, "ImageType"},
    {131, "ImageOrientation"},
    {135, "LanguageIdentifier"},
    {150, "AudioType"},
    {151, "AudioSamplingRate"},
    {152, "AudioSamplingResolution"},
    {153, "AudioDuration"},
    {154, "AudioOutcue"},
    {184, "JobID"},
    {185, "MasterDocumentID"},
    {186, "ShortDocumentID"},
    {187, "UniqueDocumentID"},
    {188, "OwnerID"},
    {221, "Prefs"},
    {225, "ClassifyState"},
    {228, "SimilarityIndex"},
    {230, "DocumentNotes"},
    {231, "DocumentHistory"},
    {232, "ExifCameraInfo"},
}};

constexpr std::array<TDataSetRow, 20> kRecord3{{
    {0, "NewsPhotoVersion"},
    {10, "PictureNumber"},
    {20, "ImageWidth"},
    {30, "ImageHeight"},
    {40, "PixelWidth"},
    {50, "PixelHeight"},
    {55, "SupplementalType"},
    {60, "ColorRepresentation"},
    {64, "InterchangeColorSpace"},
    {65, "ColorSequence"},
    {84, "NumIndexEntries"},
    {86, "BitsPerSample"},
    {90, "SampleStructure"},
    {100, "ScanningDirection"},
    {102, "ImageRotation"},
    {120, "QuantizationMethod"},
    {130, "ExcursionTolerance"},
    {135, "BitsPerComponent"},
    {140, "MaximumDensityRange"},
    {145, "GammaCompensatedValue"},
}};

constexpr std::uint8_t kMarker = 0x1C;
// Signature, resource number, empty name and data size of the Photoshop
// resource that may precede the datasets.
constexpr std::int64_t kResourceHeaderSize = 12;
// Marker, record number, dataset number and a two-byte size.
constexpr std::int64_t kDataSetHeaderSize = 5;
// A longer text is passed over and not stored, not cut to this length.
constexpr std::uint16_t kLongestText = 255;
constexpr std::uint16_t kExtendedSizeBit = 0x8000;

// Record 3 datasets read as a two-byte big-endian number. Together with the one-byte list below
// and dataset 0 they cover kRecord3 except for 10, which is read as text. A numeric dataset added
// to the table must be added to a list too.
constexpr std::uint8_t kRecord3Words[] = {20, 30, 40, 50, 60, 84, 86, 140, 145};
constexpr std::uint8_t kRecord3Bytes[] = {55, 64, 65, 90, 100, 102, 120, 130, 135};

// A template because kRecord1 is a plain array and the other tables are std::array. The view
// returned points at a string literal.
template <class Table>
std::string_view FindName(const Table& table, std::uint8_t dataset) {
  for (const TDataSetRow& row : table)
    if (row.DataSet == dataset) return row.Name;
  return {};
}

template <class List>
bool Contains(const List& list, std::uint8_t dataset) {
  return std::find(std::begin(list), std::end(list), dataset) != std::end(list);
}

// "-" or ":" inserted before the given 1-based character positions, in order.
std::string Insert(std::string text, char c, std::initializer_list<std::size_t> positions) {
  // The positions must run from the highest to the lowest, since each insertion shifts the
  // characters after it.
  for (std::size_t p : positions) text.insert(p - 1, 1, c);
  return text;
}

// Meant for record 2 numbers only. A value without the expected length or letter is returned
// unchanged.
std::string Reformat(std::uint8_t dataset, std::string value) {
  switch (dataset) {
    case 30:
    case 37:
    case 55:
    case 62:  // CCYYMMDD
      // "20240131" becomes "202401-31" and then "2024-01-31".
      return value.size() == 8 ? Insert(std::move(value), '-', {7, 5}) : value;
    case 35:
    case 38:
    case 60:
    case 63:  // HHMMSS+HHMM
      // "143005+0100" becomes "14:30:05+01:00". A time without its zone has only 6 characters and
      // stays as it is.
      return value.size() == 11 ? Insert(std::move(value), ':', {10, 5, 3}) : value;
    case 75:
      if (value == "a") return "morning";
      if (value == "p") return "evening";
      if (value == "b") return "both";
      return value;
    case 131:
      if (value == "P") return "Portrait";
      if (value == "L") return "Landscape";
      if (value == "S") return "Square";
      return value;
    default: return value;
  }
}

}  // namespace

// The number alone is not enough: dataset 30 is "ReleaseDate" in record 2 and "ImageHeight" in
// record 3. An empty result tells ReadDataSet to pass over the content.
std::string_view DataSetName(std::uint8_t record, std::uint8_t dataset) {
  switch (record) {
    case 1: return FindName(kRecord1, dataset);
    case 2: return FindName(kRecord2, dataset);
    case 3: return FindName(kRecord3, dataset);
    default: return {};
  }
}

// Ends at the end of the data, at a byte that should be a marker and is not, or at an extended
// dataset. Values stored before that are kept.
void TIptc::LoadFromStream(TStream& stream) {
  if (stream.ReadU8() == kMarker) {
    StreamSkip(stream, -1);
  } else {
    // One byte of the resource header was already read by the test above, so 11 of the 12 remain.
    StreamSkip(stream, kResourceHeaderSize - 1);
  }
  // More than five bytes must be left, so the header reads below can't run short. A last dataset
  // with a size of 0 is not read, which loses no value.
  while (stream.Size() - stream.Position() > kDataSetHeaderSize) {
    const std::uint8_t marker = stream.ReadU8();
    const std::uint8_t record = stream.ReadU8();
    const std::uint8_t dataset = stream.ReadU8();
    const std::uint16_t size = stream.ReadU16BE();
    if (marker != kMarker) return;
    // An extended dataset: its real length follows in further bytes. Not
    // supported; the walk ends and the values read so far stay.
    if (size & kExtendedSizeBit) return;
    // Dataset comes before record here, the reverse of DataSetName and FormatDataSetValue. Both
    // are bytes, so the compiler would not notice a swap.
    ReadDataSet(stream, size, dataset, record);
  }
}

void TIptc::ReadDataSet(TStream& stream, std::uint16_t size, std::uint8_t dataset, std::uint8_t record) {
  const std::string_view name = DataSetName(record, dataset);
  if (name.empty()) {
    StreamSkip(stream, size);
    return;
  }
  const std::string value = FormatDataSetValue(stream, record, dataset, size);
  // An empty text or one that was too long; the stream is already past it.
  if (value.empty()) return;
  const std::string lowerName = LowerCaseASCII(name);
  // Datasets such as keywords may occur several times: "sea" and then "sky" are kept as "sea,
  // sky". An empty earlier value is not joined, which would put a comma in front.
  if (const TFoundValue earlier = Values.Find(lowerName); earlier && !earlier->empty()) {
    Values.Replace(lowerName, std::string(*earlier) + ", " + value);
  } else {
    SetValue(name, value);
  }
}

std::string TIptc::FormatDataSetValue(TStream& stream, std::uint8_t record, std::uint8_t dataset,
                                      std::uint16_t size) {
  std::string value;
  // Dataset 0 holds a version number in both records that name it, 2 and 3.
  if (dataset == 0 || (record == 3 && Contains(kRecord3Words, dataset))) {
    value = std::to_string(stream.ReadU16BE());
    // Passes the rest of a longer field, 2 bytes for a size of 4, so that the next marker is read
    // at its place.
    if (size > 2) StreamSkip(stream, size - 2);
  } else if (record == 3 && Contains(kRecord3Bytes, dataset)) {
    value = std::to_string(stream.ReadU8());
    if (size > 1) StreamSkip(stream, size - 1);
  } else if (size > kLongestText) {
    StreamSkip(stream, size);
  } else {
    value = ReadUsAsciiString(stream, size);
  }
  // The record test is needed because record 3 uses some of the same numbers: 60 is a time in
  // record 2 but "ColorRepresentation" in record 3.
  return record == 2 ? Reformat(dataset, std::move(value)) : value;
}

}  // namespace brix
