#include "uidata_plugin/BagJson.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

namespace support {
namespace {

// Printing stops at this depth (a bag nested deeper prints as "..."), and
// after this many bags.
constexpr int kMaxPrintedDepth = 32;
constexpr size_t kMaxPrintedBags = 10000;

// The deepest nesting a request line may have: jsoncpp's own default.
constexpr int kMaxReadDepth = 1000;

// Prints a bag as JSON, each nested bag's data once: a bag met again, under
// another key or another bag, prints as the place where it was printed
// ("(shared: printed at a.b)"), so that a bag shared at many places costs its
// size once, not once per path to it. CUIData tells no identity of data; two
// handles share it when a value written through one shows through the other,
// so a candidate gets a mark written under its first key, which is read
// through the bags printed before with the same keys, and then put back.
class BagPrinter {
public:
    Json::Value Print(const CUIData& bag) { return Object(bag, 0, std::string()); }

private:
    struct Printed {
        std::unique_ptr<CUIData> bag;  // shares the printed data
        std::string place;
    };

    Json::Value Object(const CUIData& bag, int depth, const std::string& place) {
        Json::Value object(Json::objectValue);
        for (const std::string& key : bag.GetKeys()) {
            bool flag = false;
            auto nested = std::make_unique<CUIData>();
            if (bag.GetDataBool(key, flag))
                object[key] = flag;
            else if (bag.GetDataShared(key, *nested))
                object[key] = Nested(std::move(nested), depth + 1, place.empty() ? key : place + "." + key);
            else
                object[key] = bag.GetDataString(key);
        }
        return object;
    }

    Json::Value Nested(std::unique_ptr<CUIData> bag, int depth, const std::string& place) {
        const std::vector<std::string> keys = bag->GetKeys();
        if (keys.empty()) return Json::Value(Json::objectValue);  // nothing to print twice
        if (depth > kMaxPrintedDepth || m_printed.size() == kMaxPrintedBags) return Json::Value("...");
        std::string signature;
        for (const std::string& key : keys) signature += key + '\0';
        std::vector<size_t>& alike = m_bySignature[signature];
        if (const Printed* printed = SameAs(*bag, keys.front(), alike))
            return Json::Value("(shared: printed at " + printed->place + ")");
        alike.push_back(m_printed.size());
        m_printed.push_back({std::move(bag), place});
        return Object(*m_printed.back().bag, depth, place);
    }

    // The bag printed before, among `alike`, whose data `bag` shares; null if none.
    const Printed* SameAs(CUIData& bag, const std::string& key, const std::vector<size_t>& alike) {
        if (alike.empty()) return nullptr;
        static const char kMark[] = "\x01uidata bag printer mark\x01";
        const MarkedValue marked(bag, key, kMark);
        for (const size_t index : alike)
            if (m_printed[index].bag->GetDataString(key) == kMark) return &m_printed[index];
        return nullptr;
    }

    // While it lives, `key` of `bag` holds `mark`; then its own value again.
    class MarkedValue {
    public:
        MarkedValue(CUIData& bag, const std::string& key, const char* mark) : m_bag(bag), m_key(key) {
            if (bag.GetDataBool(key, m_flag))
                m_kind = Kind::kFlag;
            else if (bag.GetDataShared(key, m_nested))
                m_kind = Kind::kBag;  // kept alive here while the mark stands in for it
            else
                m_text = bag.GetDataString(key);
            bag.SetData(key, mark);
        }
        ~MarkedValue() {
            try {
                if (m_kind == Kind::kFlag)
                    m_bag.SetData(m_key, m_flag);
                else if (m_kind == Kind::kBag)
                    m_bag.SetDataShared(m_key, m_nested);
                else
                    m_bag.SetData(m_key, m_text);
            } catch (...) {  // no memory for the copy of the text: the mark stays
            }
        }
        MarkedValue(const MarkedValue&) = delete;
        MarkedValue& operator=(const MarkedValue&) = delete;

    private:
        enum class Kind { kText, kFlag, kBag };
        CUIData& m_bag;
        const std::string& m_key;
        Kind m_kind = Kind::kText;
        bool m_flag = false;
        CUIData m_nested;
        std::string m_text;
    };

    std::vector<Printed> m_printed;
    std::map<std::string, std::vector<size_t>> m_bySignature;  // the key lists of printed bags
};

const char* KindName(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue: return "null";
        case Json::arrayValue: return "an array";
        default: return "a number";
    }
}

// Checks that every member, at every depth, is of a kind a bag can hold; on
// failure names the first member that is not, by its path ("a.b").
bool CheckMembers(const Json::Value& object, const std::string& path, std::string& whyNot) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = path.empty() ? it.name() : path + "." + it.name();
        if (it->isObject()) {
            if (!CheckMembers(*it, name, whyNot)) return false;
        } else if (!it->isString() && !it->isBool()) {
            whyNot = "member \"" + name + "\" is " + KindName(*it) + "; a request holds strings, booleans and objects";
            return false;
        }
    }
    return true;
}

void FillBag(const Json::Value& object, CUIData& bag) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString()) {
            bag.SetData(it.name(), it->asString());
        } else if (it->isBool()) {
            bag.SetData(it.name(), it->asBool());
        } else {
            CUIData nested;
            FillBag(*it, nested);
            bag.SetDataShared(it.name(), nested);
        }
    }
}

// The first error of the parser's report ("* Line 1, Column 5\n  Syntax
// error: ...\n..."), on one line: "column 5: Syntax error: ...".
std::string FirstError(const std::string& report) {
    const size_t column = report.find("Column ");
    const size_t lineEnd = report.find('\n');
    if (column == std::string::npos || lineEnd == std::string::npos || column > lineEnd) return report;
    const size_t messageStart = report.find_first_not_of(' ', lineEnd + 1);
    const size_t messageEnd = report.find('\n', messageStart);
    return "column " + report.substr(column + 7, lineEnd - column - 7) + ": " +
           report.substr(messageStart, messageEnd == std::string::npos ? std::string::npos : messageEnd - messageStart);
}

}  // namespace

std::string BagToText(const CUIData& bag) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, BagPrinter().Print(bag));
}

bool ParseRequest(const std::string& line, CUIData& request, std::string& whyNot) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);  // no comments, no duplicate keys, nothing after
    builder["strictRoot"] = false;  // a scalar is JSON too, just not a request: say so below
    builder["stackLimit"] = kMaxReadDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors)) {
            whyNot = "not JSON: " + FirstError(errors);
            return false;
        }
    } catch (const Json::Exception&) {  // the reader throws past its nesting limit
        whyNot = "not JSON: nested deeper than " + std::to_string(kMaxReadDepth) + " levels";
        return false;
    }
    if (!value.isObject()) {
        whyNot = "not a JSON object";
        return false;
    }
    if (!CheckMembers(value, "", whyNot)) return false;
    FillBag(value, request);
    return true;
}

void PrintLine(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace support
