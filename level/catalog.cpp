#include "level/catalog.h"

#include <libxml/xmlreader.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <vector>

#include "level/trlevel.h"

namespace ruvik {

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

[[noreturn]] void NotANumber(const std::string& attribute, const std::string& value) {
  throw CatalogError("catalog: the value \"" + value + "\" of attribute " + attribute +
                     " is not a number");
}

// Whole decimal (or 0x hexadecimal) integers, with an optional sign.
int64_t ToInteger(const std::string& attribute, const std::string& raw) {
  std::string s = Trim(raw);
  bool negative = false;
  size_t at = 0;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
  int base = 10;
  if (s.size() > at + 2 && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X')) {
    base = 16;
    at += 2;
  }
  int64_t v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data() + at, end, v, base);
  if (at == s.size() || ec != std::errc() || p != end || v > INT32_MAX) NotANumber(attribute, raw);
  return negative ? -v : v;
}

// Decimal numbers always with "." as the separator, whatever the locale.
float ToNumber(const std::string& attribute, const std::string& raw) {
  std::string s = Trim(raw);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  float v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || p != end) NotANumber(attribute, raw);
  return v;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// Collects libxml2's messages instead of printing them.
void CollectError(void* arg, const char* msg, xmlParserSeverities,
                  xmlTextReaderLocatorPtr locator) {
  auto* out = static_cast<std::string*>(arg);
  if (!out->empty()) return;
  *out = Trim(msg ? msg : "malformed document");
  if (locator) *out += " (line " + std::to_string(xmlTextReaderLocatorLineNumber(locator)) + ")";
}

struct ReaderDeleter {
  void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

}  // namespace

const char* CatalogGameName(int32_t v) { return GameName(v); }

CatalogStatus LoadCatalog(ObjectCatalog& catalog, const std::string& fileName,
                          int32_t levelVersion) {
  CatalogStatus status;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return status;
  status.found = true;

  for (int i = 0; i < kCatalogSize; ++i) {
    catalog[i] = tmovable_record{};
    catalog[i].name = "Moveable Id#" + std::to_string(i);
  }

  // No network access, no entity expansion, no DTD loading.
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
      xmlReaderForFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
  if (!reader) {
    status.warning = "catalog: cannot read " + fileName;
    return status;
  }
  xmlTextReaderSetErrorHandler(reader.get(), CollectError, &status.warning);

  const std::string wanted = CatalogGameName(levelVersion);
  int depth = 0;
  bool inGame = false, inMoveables = false;
  int rc;
  while ((rc = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    const std::string name = Text(xmlTextReaderConstName(reader.get()));
    if (type == XML_READER_TYPE_ELEMENT && !xmlTextReaderIsEmptyElement(reader.get())) {
      if (depth == 1 && name == "game" && xmlTextReaderAttributeCount(reader.get()) > 0) {
        xmlChar* first = xmlTextReaderGetAttributeNo(reader.get(), 0);
        if (Text(first) == wanted) inGame = true;
        xmlFree(first);
      }
      if (inGame && depth == 2 && name == "moveables") inMoveables = true;
      ++depth;
    } else if (type == XML_READER_TYPE_ELEMENT) {
      if (!inMoveables) continue;
      int64_t id = -1, useBodyFrom = -1, id2 = -1, ai = 0;
      std::string entryName = "none", kind;
      float adjust[6] = {};  // y, x, z, ry, rx, rz
      static const char* const kAdjust[6] = {"Y_ADJUST",  "X_ADJUST",  "Z_ADJUST",
                                             "RY_ADJUST", "RX_ADJUST", "RZ_ADJUST"};
      while (xmlTextReaderMoveToNextAttribute(reader.get()) == 1) {
        const std::string attribute = Upper(Text(xmlTextReaderConstName(reader.get())));
        const std::string value = Text(xmlTextReaderConstValue(reader.get()));
        if (attribute == "ID") {
          id = ToInteger(attribute, value);
        } else if (attribute == "NAME") {
          entryName = value;
        } else if (attribute == "USE_BODY_FROM") {
          useBodyFrom = ToInteger(attribute, value);
        } else if (attribute == "ID2") {
          id2 = ToInteger(attribute, value);
        } else if (attribute == "AI") {
          ai = ToInteger(attribute, value);
        } else if (attribute == "KIND") {
          kind = value;
        } else {
          for (int k = 0; k < 6; ++k) {
            if (attribute == kAdjust[k]) adjust[k] = ToNumber(attribute, value);
          }
        }
      }
      xmlTextReaderMoveToElement(reader.get());
      if (id < 0 || id >= kCatalogSize) continue;
      tmovable_record& e = catalog[id];
      if (entryName != "none") e.name = entryName;
      e.kind = kind;
      if (useBodyFrom != -1) e.useBodyFrom = static_cast<int32_t>(useBodyFrom);
      if (id2 != -1) e.id2 = static_cast<int32_t>(id2);
      e.yAdjust = adjust[0];
      e.xAdjust = adjust[1];
      e.zAdjust = adjust[2];
      e.ryAdjust = adjust[3];
      e.rxAdjust = adjust[4];
      e.rzAdjust = adjust[5];
      e.ai = static_cast<int16_t>(static_cast<uint16_t>(ai & 0xFFFF));
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      const int before = depth--;
      if (before == 2 && inGame) inGame = false;
      if (depth == 2 && inMoveables) break;
    }
  }
  if (rc < 0 && status.warning.empty()) status.warning = "malformed document";
  if (!status.warning.empty()) status.warning = "catalog " + fileName + ": " + status.warning;
  return status;
}

std::string CatalogName(const ObjectCatalog& catalog, int64_t id) {
  if (id >= 0 && id < kCatalogSize) return catalog[id].name;
  return "Moveable Id#" + std::to_string(id);
}

std::string CatalogKind(const ObjectCatalog& catalog, int64_t id) {
  return id >= 0 && id < kCatalogSize ? catalog[id].kind : "";
}

void AssignMoveableSlots(ObjectCatalog& catalog, const Ttrlevel& level) {
  const size_t n = Held(level.numMoveables, level.moveables);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t d = level.moveables[i].objectId;
    if (d >= uint32_t(kCatalogSize)) continue;
    catalog[d].moveableSlot = static_cast<int16_t>(i);
    const int32_t j = catalog[d].id2;
    if (j >= 0 && j < kCatalogSize) {
      catalog[j].name = catalog[d].name;
      catalog[j].kind = catalog[d].kind;
      catalog[j].moveableSlot = static_cast<int16_t>(i);
    }
  }
}

}  // namespace ruvik
