// Reading the vector outputs back for the tests: a small JSON reader (the
// whole grammar but for string escapes beyond \" and \\, which our files do
// not write) and the features of a GeoJSON file or of an SVG drawing's paths,
// in the form the outline checker takes (support/OutlineChecker.h).
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/OutlineChecker.h"

namespace HalvoraTest {

// Parses JSON text into a tree of values, and turns either such a tree or the text of an SVG
// drawing into rings of whole-number points. JsonReader::Read builds the tree by recursive
// descent, and ReadGeoJsonFeatures walks it into OutlineFeature records with the help of RingOf.
// ReadSvgPaths scans the drawing's text directly and uses none of the JSON part. Its rings stay in
// one flat list, since a path's data does not tell outer rings from holes. Nothing here judges the
// geometry.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    // Only the field that belongs to kind is filled and the others keep their defaults, so number
    // reads as 0 on a string and items is empty on anything but an array.
    double number = 0;
    bool boolean = false;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // Throws on a missing name, so a chain such as feature["properties"]["zone"] stops at the
    // first absent link. The reference points into this value's own map and lives no longer than
    // that.
    const JsonValue& operator[](const std::string& name) const {
        const auto found = members.find(name);
        if (kind != Kind::Object || found == members.end()) {
            throw std::runtime_error("no member " + name);
        }
        return found->second;
    }
    bool Has(const std::string& name) const { return members.count(name) != 0; }
};

class JsonReader {
public:
    // Reads one JSON text; throws std::runtime_error on anything else.
    static JsonValue Read(const std::string& text) {
        JsonReader reader(text);
        JsonValue value = reader.Value();
        // Blanks may follow the value but nothing else: "1 2" stops with at on the 2, short of the
        // end, and is refused.
        reader.Blanks();
        if (reader.at != text.size()) {
            throw std::runtime_error("text after the JSON value");
        }
        return value;
    }

private:
    explicit JsonReader(const std::string& source) : text(source) {}

    void Blanks() {
        // isspace is undefined for negative values, which a plain char can hold for bytes above
        // 127, hence the cast.
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    }
    void Expect(char c) {
        Blanks();
        if (at >= text.size() || text[at] != c) {
            throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at));
        }
        ++at;
    }
    // Consumes c only when it comes next; on false, nothing but blanks has been passed, so the
    // caller can go on to test for something else.
    bool Next(char c) {
        Blanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    std::string String() {
        Expect('"');
        std::string value;
        while (at < text.size() && text[at] != '"') {
            // Drops the backslash and takes the character after it as it stands, so an escaped
            // quote does not end the string.
            if (text[at] == '\\') {
                ++at;
            }
            value += text[at++];
        }
        Expect('"');
        return value;
    }
    JsonValue Value() {
        Blanks();
        JsonValue value;
        if (at >= text.size()) {
            throw std::runtime_error("JSON text ends early");
        }
        const char c = text[at];
        if (c == '{') {
            value.kind = JsonValue::Kind::Object;
            ++at;
            // The empty object is settled first because the loop demands a member after the brace
            // and after each comma; {"a":1,} therefore fails in String.
            if (!Next('}')) {
                do {
                    std::string name = String();
                    Expect(':');
                    if (!value.members.emplace(name, Value()).second) {
                        throw std::runtime_error("member " + name + " twice");
                    }
                } while (Next(','));
                Expect('}');
            }
        } else if (c == '[') {
            value.kind = JsonValue::Kind::Array;
            ++at;
            if (!Next(']')) {
                do {
                    value.items.push_back(Value());
                } while (Next(','));
                Expect(']');
            }
        } else if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = String();
        } else if (text.compare(at, 4, "true") == 0 || text.compare(at, 5, "false") == 0) {
            value.kind = JsonValue::Kind::Boolean;
            // One of the two words has matched in full, so the first letter is enough to tell them
            // apart.
            value.boolean = c == 't';
            at += value.boolean ? 4 : 5;
        } else if (text.compare(at, 4, "null") == 0) {
            at += 4;
        } else {
            std::size_t used = 0;
            value.kind = JsonValue::Kind::Number;
            // The short copy avoids duplicating the rest of the text for each number. On "12,5]"
            // stod stops at the comma with used = 2, which leaves at on the comma for Next.
            value.number = std::stod(text.substr(at, 32), &used);
            at += used;
        }
        return value;
    }

    const std::string& text;
    // Index of the next unread character, shared by all the parsing methods; each continues where
    // the last one stopped.
    std::size_t at = 0;
};

inline OutlineRing RingOf(const JsonValue& positions) {
    OutlineRing ring;
    for (const JsonValue& position : positions.items) {
        if (position.items.size() != 2) {
            throw std::runtime_error("a position without exactly two numbers");
        }
        ring.push_back({static_cast<std::int64_t>(position.items[0].number),
                        static_cast<std::int64_t>(position.items[1].number)});
    }
    return ring;
}

// The features of a GeoJSON feature collection; geometry as the file has it.
inline std::vector<OutlineFeature> ReadGeoJsonFeatures(const JsonValue& collection) {
    std::vector<OutlineFeature> features;
    for (const JsonValue& feature : collection["features"].items) {
        OutlineFeature read;
        read.zone = static_cast<std::uint32_t>(feature["properties"]["zone"].number);
        read.cells = static_cast<std::uint64_t>(feature["properties"]["cells"].number);
        const JsonValue& geometry = feature["geometry"];
        const JsonValue& coordinates = geometry["coordinates"];
        auto polygonOf = [](const JsonValue& rings) {
            OutlinePolygon polygon;
            for (const JsonValue& ring : rings.items) {
                polygon.push_back(RingOf(ring));
            }
            return polygon;
        };
        if (geometry["type"].text == "Polygon") {
            // A Polygon's coordinates are a list of rings, a MultiPolygon's are nested one level
            // deeper; both end up as a list of polygons.
            read.polygons.push_back(polygonOf(coordinates));
        } else if (geometry["type"].text == "MultiPolygon") {
            for (const JsonValue& polygon : coordinates.items) {
                read.polygons.push_back(polygonOf(polygon));
            }
        } else {
            throw std::runtime_error("geometry " + geometry["type"].text);
        }
        features.push_back(read);
    }
    return features;
}

struct SvgPath {
    std::uint32_t zone = 0;
    std::string fill;
    std::string fillRule;
    std::vector<OutlineRing> rings;  // closed, as the path's M ... Z
};

// The zone paths of an SVG drawing: id="zone-N", fill, fill-rule and the
// rings of d (M x y, then H x and V y steps, Z).
inline std::vector<SvgPath> ReadSvgPaths(const std::string& svg) {
    std::vector<SvgPath> paths;
    // An attribute's value within a tag, or "" when the tag has none.
    auto attribute = [](const std::string& tag, const std::string& name) {
        // The leading blank and the =" make the whole name match: looking for d does not hit id,
        // nor does fill hit fill-rule.
        std::string key = " ";
        key += name;
        key += "=\"";
        const std::size_t start = tag.find(key);
        if (start == std::string::npos) {
            return std::string();
        }
        const std::size_t from = start + key.size();
        return tag.substr(from, tag.find('"', from) - from);
    };
    for (std::size_t tagAt = svg.find("<path "); tagAt != std::string::npos;
         tagAt = svg.find("<path ", tagAt + 1)) {
        const std::string tag = svg.substr(tagAt, svg.find("/>", tagAt) - tagAt);
        const std::string id = attribute(tag, "id");
        if (id.rfind("zone-", 0) != 0) {
            throw std::runtime_error("a path without a zone id");
        }
        SvgPath path{static_cast<std::uint32_t>(std::stoul(id.substr(5))),
                     attribute(tag, "fill"),
                     attribute(tag, "fill-rule"),
                     {}};
        const std::string d = attribute(tag, "d");
        std::size_t at = 0;
        // Kept across commands because H and V each change one coordinate: "M0 0H3V2H0Z" gives
        // (0,0), (3,0), (3,2), (0,2) and (0,0) again.
        OutlinePoint point;
        auto number = [&] {
            std::size_t used = 0;
            const long long value = std::stoll(d.substr(at), &used);
            at += used;
            return value;
        };
        while (at < d.size()) {
            const char command = d[at++];
            if (command == 'M') {
                point.x = number();
                ++at;  // the blank
                point.y = number();
                path.rings.push_back({point});
            } else if (command == 'H') {
                point.x = number();
                path.rings.back().push_back(point);
            } else if (command == 'V') {
                point.y = number();
                path.rings.back().push_back(point);
            } else if (command == 'Z') {
                // Z writes no coordinates, so the first point is repeated here to give the closed
                // form that OutlineRing asks for.
                path.rings.back().push_back(path.rings.back().front());
            } else {
                throw std::runtime_error(std::string("path command ") + command);
            }
        }
        paths.push_back(path);
    }
    return paths;
}

}  // namespace HalvoraTest
