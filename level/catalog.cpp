#include "level/catalog.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "level/trlevel.h"

namespace ruvik {

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A value that does not convert; `where` names the file and the line.
struct BadValue {
  std::string text;
};

[[noreturn]] void Bad(const std::string& attribute, const std::string& value, bool range) {
  throw BadValue{"the value \"" + value + "\" of attribute " + attribute +
                 (range ? " is out of range" : " is not a number")};
}

// Whole decimal (or 0x hexadecimal) 32-bit integers, with an optional sign.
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
  uint64_t v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data() + at, end, v, base);
  if (at == s.size() || p != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    Bad(attribute, raw, false);
  }
  if (ec == std::errc::result_out_of_range || v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) {
    Bad(attribute, raw, true);
  }
  return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

// Decimal numbers always with "." as the separator, whatever the locale.
float ToNumber(const std::string& attribute, const std::string& raw) {
  std::string s = Trim(raw);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  float v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || p != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    Bad(attribute, raw, false);
  }
  if (ec == std::errc::result_out_of_range) Bad(attribute, raw, true);
  return v;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The scan of one catalog file. The document is read by libxml2's SAX
// parser, which delivers every element before a fault in the document, so the
// entries read up to a fault are kept however small the file is.
struct Scan {
  ObjectCatalog* catalog = nullptr;
  xmlParserCtxtPtr ctxt = nullptr;
  std::string file;
  std::string wanted;
  int depth = 0;
  bool inGame = false, inMoveables = false;
  bool endOfEmpty = false;  // the next end event closes an empty-element tag
  std::string error;        // a value that does not convert: the load fails
  std::string warning;      // the document's first fault

  std::string Where() const {
    return file + ", line " + std::to_string(ctxt ? xmlSAX2GetLineNumber(ctxt) : 0) + ": ";
  }
  void Stop() { xmlStopParser(ctxt); }
};

// An attribute of SAX2's start event: local name, prefix, URI, value start, value end.
std::string AttributeValue(const xmlChar** a) {
  return std::string(reinterpret_cast<const char*>(a[3]), reinterpret_cast<const char*>(a[4]));
}

void StoreEntry(Scan& scan, int count, const xmlChar** attributes) {
  int64_t id = -1, useBodyFrom = -1, id2 = -1, ai = 0;
  std::string entryName = "none", kind;
  float adjust[6] = {};  // y, x, z, ry, rx, rz
  static const char* const kAdjust[6] = {"Y_ADJUST",  "X_ADJUST",  "Z_ADJUST",
                                         "RY_ADJUST", "RX_ADJUST", "RZ_ADJUST"};
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attributes + 5 * i;
    const std::string attribute = Upper(Text(a[0]));
    const std::string value = AttributeValue(a);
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
  if (id < 0 || id >= kCatalogSize) return;
  tmovable_record& e = (*scan.catalog)[id];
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
}

void OnStart(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
             const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
  Scan& scan = *static_cast<Scan*>(ctx);
  // The start event comes before the parser steps over the tag's end: an
  // empty-element tag still has "/>" ahead.
  const xmlParserInputPtr in = scan.ctxt->input;
  const bool empty =
      in && in->cur && in->cur + 1 < in->end && in->cur[0] == '/' && in->cur[1] == '>';
  const std::string name = Text(localName);
  if (empty) {
    scan.endOfEmpty = true;
    if (!scan.inMoveables) return;
    try {
      StoreEntry(scan, attributeCount, attributes);
    } catch (const BadValue& bad) {
      scan.error = scan.Where() + bad.text;
      scan.Stop();
    }
    return;
  }
  if (scan.depth == 1 && name == "game" && attributeCount > 0 &&
      AttributeValue(attributes) == scan.wanted) {
    scan.inGame = true;
  }
  if (scan.inGame && scan.depth == 2 && name == "moveables") scan.inMoveables = true;
  ++scan.depth;
}

void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  Scan& scan = *static_cast<Scan*>(ctx);
  if (scan.endOfEmpty) {
    scan.endOfEmpty = false;
    return;
  }
  const int before = scan.depth--;
  if (before == 2 && scan.inGame) scan.inGame = false;
  // The moveables of the wanted game closed: nothing more is read.
  if (scan.depth == 2 && scan.inMoveables) scan.Stop();
}

// libxml2's messages, passed on with the file and the line they name.
void OnError(void* ctx, xmlErrorPtr error) {
  Scan& scan = *static_cast<Scan*>(ctx);
  if (!error || error->level < XML_ERR_ERROR || !scan.warning.empty()) return;
  scan.warning = scan.file + ", line " + std::to_string(error->line) + ": " +
                 Trim(error->message ? error->message : "malformed document");
}

}  // namespace

const char* CatalogGameName(int32_t v) { return GameName(v); }

CatalogStatus LoadCatalog(ObjectCatalog& catalog, const std::string& fileName,
                          int32_t levelVersion) {
  CatalogStatus status;
  for (int i = 0; i < kCatalogSize; ++i) {
    catalog[i] = tmovable_record{};
    catalog[i].name = "Moveable Id#" + std::to_string(i);
  }
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) {
    status.warning = fileName + ": no catalog found; objects are named by their ids";
    return status;
  }
  status.found = true;
  // A folder or a pipe is no catalog (reading a pipe could wait forever).
  if (!S_ISREG(st.st_mode)) {
    status.warning = fileName + ": not a catalog file; objects are named by their ids";
    return status;
  }
  // Refused by its size before it is read: no catalog of the games comes
  // near it (the one shipped is a few hundred kilobytes).
  if (static_cast<uint64_t>(st.st_size) > kMaxCatalogBytes) {
    status.warning = fileName + ": the catalog cannot be read: it is larger than " +
                     std::to_string(kMaxCatalogBytes >> 20) + " MiB";
    return status;
  }
  std::ifstream in(fileName, std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  if ((!in.good() && !in.eof()) || xml.size() > kMaxCatalogBytes) {
    status.warning = fileName + ": the catalog cannot be read";
    return status;
  }

  // No network access, no entities, no DTD: only the handlers below.
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnStart;
  sax.endElementNs = OnEnd;
  sax.serror = OnError;
  Scan scan;
  scan.catalog = &catalog;
  scan.file = fileName;
  scan.wanted = CatalogGameName(levelVersion);
  scan.ctxt = xmlCreatePushParserCtxt(&sax, &scan, nullptr, 0, fileName.c_str());
  if (!scan.ctxt) {
    status.warning = fileName + ": the catalog cannot be read";
    return status;
  }
  xmlCtxtUseOptions(scan.ctxt, XML_PARSE_NONET);
  xmlParseChunk(scan.ctxt, xml.data(), static_cast<int>(xml.size()), 1);
  xmlFreeParserCtxt(scan.ctxt);
  scan.ctxt = nullptr;
  if (!scan.error.empty()) throw CatalogError(scan.error);
  status.warning = scan.warning;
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
