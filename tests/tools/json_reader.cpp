// The tests' strict JSON reader.
#include "tests/tools/json_reader.h"

#include <stdexcept>

namespace tools_tests {

namespace {

// Parses a JSON text by recursive descent into a tree of Json values. document() calls value(),
// which picks the kind by the first character and comes back through object() and array() for
// nested values. All methods share the one cursor i_, and each leaves it just behind what it has
// read. Any error throws through fail(), so no partial tree is returned.
class Reader {
public:
    explicit Reader(const std::string &text) : s_(text) {}

    Json document()
    {
        Json v = value();
        space();
        if (i_ != s_.size())
            fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string &what) const
    {
        throw std::runtime_error("JSON at byte " + std::to_string(i_) + ": " + what);
    }

    void space()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    // The '\0' at the end of the text matches no character the grammar expects, so callers need no
    // bounds check of their own. A real zero byte looks the same, which is why string() tests the
    // index instead.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

    void expect(const char *word)
    {
        for (const char *p = word; *p != '\0'; ++p, ++i_)
            if (peek() != *p)
                fail(std::string("expected ") + word);
    }

    bool digit() const { return peek() >= '0' && peek() <= '9'; }

    Json value()
    {
        space();
        // "null" sets nothing on v and "false" sets only the kind, so both rely on what a newly
        // built Json holds.
        Json v;
        switch (peek()) {
        case '{': object(v); break;
        case '[': array(v); break;
        case '"':
            v.kind = Json::Kind::string;
            v.text = string();
            break;
        case 't':
            expect("true");
            v.kind = Json::Kind::boolean;
            v.boolean = true;
            break;
        case 'f':
            expect("false");
            v.kind = Json::Kind::boolean;
            break;
        case 'n': expect("null"); break;
        // Anything else is taken for a number, the end of the text included, and number() reports
        // it. The digits are kept as text, so nothing is rounded here.
        default: v.kind = Json::Kind::number; v.text = number();
        }
        return v;
    }

    void object(Json &v)
    {
        v.kind = Json::Kind::object;
        ++i_;
        space();
        if (peek() == '}') {
            ++i_;
            return;
        }
        for (;;) {
            space();
            if (peek() != '"')
                fail("expected a member name");
            std::string name = string();
            space();
            if (peek() != ':')
                fail("expected ':'");
            ++i_;
            // Members keep their order and a repeated name is stored again. std::move is only a
            // cast, so the name is still intact while value() runs.
            v.members.emplace_back(std::move(name), value());
            space();
            if (peek() == ',') {
                ++i_;
                // After a comma the loop insists on another name, so {"a":1,} fails.
                continue;
            }
            if (peek() != '}')
                fail("expected ',' or '}'");
            ++i_;
            return;
        }
    }

    void array(Json &v)
    {
        v.kind = Json::Kind::array;
        ++i_;
        space();
        if (peek() == ']') {
            ++i_;
            return;
        }
        for (;;) {
            // In "[1,]" the value behind the comma is missing: value() passes the ']' to number(),
            // which fails.
            v.elements.push_back(value());
            space();
            if (peek() == ',') {
                ++i_;
                continue;
            }
            if (peek() != ']')
                fail("expected ',' or ']'");
            ++i_;
            return;
        }
    }

    std::string number()
    {
        const std::size_t start = i_;
        if (peek() == '-')
            ++i_;
        // A leading zero stands alone. In "012" the number ends after "0", and the caller then
        // fails on the "1".
        if (peek() == '0')
            ++i_;
        else if (digit())
            while (digit())
                ++i_;
        else
            fail("expected a value");
        if (peek() == '.') {
            ++i_;
            if (!digit())
                fail("expected a digit after '.'");
            while (digit())
                ++i_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i_;
            if (peek() == '+' || peek() == '-')
                ++i_;
            if (!digit())
                fail("expected a digit in the exponent");
            while (digit())
                ++i_;
        }
        return s_.substr(start, i_ - start);
    }

    unsigned hex4()
    {
        unsigned u = 0;
        for (int k = 0; k < 4; ++k, ++i_) {
            const char c = peek();
            // The digits come highest first, each moving the earlier ones up by four bits: "20AC"
            // gives 0x20AC.
            u <<= 4;
            if (c >= '0' && c <= '9')
                u |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                u |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                u |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return u;
    }

    // Writes a code point in the fewest bytes: 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. The
    // caller has already dealt with surrogates, so none arrives here.
    static void utf8(std::string &out, unsigned u)
    {
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }

    // One raw UTF-8 sequence, checked as strictly as RFC 3629 asks.
    void raw_utf8(std::string &out)
    {
        // Past the end this gives 0, which lies below every allowed range, so a sequence cut off
        // by the end of the text is refused without reading outside it.
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(k < s_.size() ? s_[k] : 0); };
        const unsigned char b0 = at(i_);
        std::size_t n;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only begin overlong forms, and 80 to BF only continue a sequence.
        if (b0 >= 0xC2 && b0 <= 0xDF)
            n = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF) {
            n = 3;
            // The second byte carries the special limits: after E0 a lower one would be overlong,
            // and after ED a higher one would be a surrogate. Below, F0 and F4 likewise keep out
            // overlong forms and values above 0x10FFFF.
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            n = 4;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF;
        } else
            fail("byte that starts no UTF-8 sequence");
        if (at(i_ + 1) < lo || at(i_ + 1) > hi)
            fail("ill-formed UTF-8");
        for (std::size_t k = 2; k < n; ++k)
            if (at(i_ + k) < 0x80 || at(i_ + k) > 0xBF)
                fail("ill-formed UTF-8");
        out.append(s_, i_, n);
        i_ += n;
    }

    std::string string()
    {
        ++i_;  // the opening quote
        std::string out;
        for (;;) {
            if (i_ >= s_.size())
                fail("string without its end");
            // Without the cast, bytes from 0x80 up could be negative where char is signed and
            // would be taken for control characters.
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return out;
            }
            if (c < 0x20)
                fail("unescaped control character");
            if (c >= 0x80) {
                raw_utf8(out);
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++i_;
                continue;
            }
            ++i_;
            const char e = peek();
            ++i_;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned u = hex4();
                if (u >= 0xDC00 && u <= 0xDFFF)
                    fail("lone low surrogate");
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (peek() != '\\' || i_ + 1 >= s_.size() || s_[i_ + 1] != 'u')
                        fail("lone high surrogate");
                    i_ += 2;
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("lone high surrogate");
                    // Each half gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200
                    // = 0x1F600.
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8(out, u);
                break;
            }
            // The cursor has already passed the character, so it steps back for the message to
            // name the right byte.
            default: --i_; fail("bad escape");
            }
        }
    }

    // This is a reference, so the text must outlive the reader; read_json() keeps to that by using
    // the reader within one expression.
    const std::string &s_;
    std::size_t i_ = 0;
};

}  // namespace

// Of repeated names the first is found. The pointer leads into this object's own members and is
// valid only as long as they are unchanged; null means that there is no such name.
const Json *Json::member(const std::string &name) const
{
    for (const auto &m : members)
        if (m.first == name)
            return &m.second;
    return nullptr;
}

Json read_json(const std::string &text) { return Reader(text).document(); }

}  // namespace tools_tests
