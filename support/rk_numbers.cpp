// Exact conversions between numbers and their texts, independent of the
// runtime's own: a small big-integer type does what needs every digit
// (parsing, fixed and exponent printing), and the shortest text of a value
// is found by the round-to-odd method over a table of powers of ten that
// the same big integers compute once.
#include "support/rk_numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace {

// Big integers.

// An unsigned integer of up to 6400 bits, little-endian in 32-bit limbs.
// Every operation here stays within that: the largest value any conversion
// makes is about 3900 bits.
class Big {
public:
    static constexpr int capacity = 200;

    Big() = default;
    explicit Big(uint64_t v) { set(v); }

    void set(uint64_t v)
    {
        n_ = 0;
        while (v != 0) {
            w_[n_++] = static_cast<uint32_t>(v);
            v >>= 32;
        }
    }
    bool zero() const { return n_ == 0; }

    void mul_small(uint32_t m)
    {
        uint64_t carry = 0;
        for (int i = 0; i < n_; ++i) {
            const uint64_t p = static_cast<uint64_t>(w_[i]) * m + carry;
            w_[i] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
        if (carry != 0 && n_ < capacity)
            w_[n_++] = static_cast<uint32_t>(carry);
        trim();
    }
    void add_small(uint32_t a)
    {
        uint64_t carry = a;
        for (int i = 0; i < n_ && carry != 0; ++i) {
            const uint64_t s = static_cast<uint64_t>(w_[i]) + carry;
            w_[i] = static_cast<uint32_t>(s);
            carry = s >> 32;
        }
        if (carry != 0 && n_ < capacity)
            w_[n_++] = static_cast<uint32_t>(carry);
    }
    // Multiplies by 5^e or 10^e.
    void mul_pow5(int e)
    {
        for (; e >= 13; e -= 13)
            mul_small(1220703125u);  // 5^13
        uint32_t rest = 1;
        for (; e > 0; --e)
            rest *= 5;
        mul_small(rest);
    }
    void mul_pow10(int e)
    {
        mul_pow5(e);
        shl(e);
    }
    void shl(int bits)
    {
        if (n_ == 0 || bits <= 0)
            return;
        const int limbs = bits / 32, b = bits % 32;
        int n = n_ + limbs + 1;
        if (n > capacity)
            n = capacity;
        for (int i = n - 1; i >= 0; --i) {
            const int from = i - limbs;
            uint64_t v = 0;
            if (from >= 0 && from < n_)
                v = static_cast<uint64_t>(w_[from]) << b;
            if (b != 0 && from - 1 >= 0 && from - 1 < n_)
                v |= static_cast<uint64_t>(w_[from - 1]) >> (32 - b);
            w_[i] = static_cast<uint32_t>(v);
        }
        n_ = n;
        trim();
    }
    void shr1()
    {
        for (int i = 0; i < n_; ++i)
            w_[i] = (w_[i] >> 1) | (i + 1 < n_ ? w_[i + 1] << 31 : 0u);
        trim();
    }
    int bits() const
    {
        if (n_ == 0)
            return 0;
        int b = 32 * (n_ - 1);
        for (uint32_t top = w_[n_ - 1]; top != 0; top >>= 1)
            ++b;
        return b;
    }
    bool bit(int i) const { return i >= 0 && i / 32 < n_ && ((w_[i / 32] >> (i % 32)) & 1u) != 0; }
    void set_bit(int i)
    {
        while (n_ <= i / 32)
            w_[n_++] = 0;
        w_[i / 32] |= 1u << (i % 32);
    }
    // Whether any of the bits below `i` is set.
    bool any_below(int i) const
    {
        for (int k = 0; k < n_ && 32 * k < i; ++k) {
            const int within = i - 32 * k;
            const uint32_t mask = within >= 32 ? 0xFFFFFFFFu : (1u << within) - 1u;
            if ((w_[k] & mask) != 0)
                return true;
        }
        return false;
    }
    // The bits from `from` up, as a number (at most 64 of them).
    uint64_t bits_from(int from) const
    {
        uint64_t v = 0;
        for (int i = 63; i >= 0; --i)
            v = (v << 1) | (bit(from + i) ? 1u : 0u);
        return v;
    }
    int compare(const Big &o) const
    {
        if (n_ != o.n_)
            return n_ < o.n_ ? -1 : 1;
        for (int i = n_ - 1; i >= 0; --i)
            if (w_[i] != o.w_[i])
                return w_[i] < o.w_[i] ? -1 : 1;
        return 0;
    }
    // this -= o, for o <= this.
    void sub(const Big &o)
    {
        int64_t borrow = 0;
        for (int i = 0; i < n_; ++i) {
            int64_t d = static_cast<int64_t>(w_[i]) - (i < o.n_ ? o.w_[i] : 0u) - borrow;
            borrow = d < 0 ? 1 : 0;
            w_[i] = static_cast<uint32_t>(d + (borrow << 32));
        }
        trim();
    }
    // Divides by `d`, giving the remainder.
    uint32_t div_small(uint32_t d)
    {
        uint64_t rest = 0;
        for (int i = n_ - 1; i >= 0; --i) {
            const uint64_t cur = (rest << 32) | w_[i];
            w_[i] = static_cast<uint32_t>(cur / d);
            rest = cur % d;
        }
        trim();
        return static_cast<uint32_t>(rest);
    }
    // The decimal digits, most significant first ("" for zero).
    std::string decimal() const
    {
        Big v = *this;
        std::string out;
        while (!v.zero()) {
            uint32_t chunk = v.div_small(1000000000u);
            for (int k = 0; k < 9; ++k) {
                out += static_cast<char>('0' + chunk % 10);
                chunk /= 10;
            }
        }
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        return std::string(out.rbegin(), out.rend());
    }

private:
    void trim()
    {
        while (n_ > 0 && w_[n_ - 1] == 0)
            --n_;
    }
    uint32_t w_[capacity] = {};
    int n_ = 0;
};

// floor(a / b) for a < b * 2^bits, into `q`; `a` keeps the remainder.
void divide(Big &a, const Big &b, int bits, Big &q)
{
    Big shifted = b;
    shifted.shl(bits - 1);
    q.set(0);
    for (int i = bits - 1; i >= 0; --i) {
        if (a.compare(shifted) >= 0) {
            a.sub(shifted);
            q.set_bit(i);
        }
        shifted.shr1();
    }
}

// The binary formats and rounding into them.

struct Format {
    int mantissa_bits;  // with the leading one: 53 or 24
    int exponent_bits;  // 11 or 8
    int bias;           // 1023 or 127
    int lowest;         // exponent of the lowest subnormal bit: -1074 or -149
};
constexpr Format binary64 = {53, 11, 1023, -1074};
constexpr Format binary32 = {24, 8, 127, -149};

uint64_t double_bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
double double_of(uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
uint32_t float_bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
float float_of(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

uint64_t infinity_bits(const Format &f, bool negative)
{
    const uint64_t e = (uint64_t(1) << f.exponent_bits) - 1;
    return (uint64_t(negative) << (f.mantissa_bits + f.exponent_bits - 1)) | (e << (f.mantissa_bits - 1));
}

// The rounding of `n` x 2^`exp2` to a value whose lowest bit weighs
// 2^`lsb` at most and which keeps f.mantissa_bits bits: the mantissa and
// its lowest bit's exponent, and whether anything was lost. `sticky` says
// that the exact value is a little above n x 2^exp2.
struct Rounded {
    uint64_t mantissa;
    int lsb;
    bool inexact;
};

Rounded round_at(const Big &n, int exp2, bool sticky, int mantissa_bits, int floor_lsb)
{
    const int top = n.bits() - 1 + exp2;
    int lsb = top - (mantissa_bits - 1);
    if (lsb < floor_lsb)
        lsb = floor_lsb;
    const int drop = lsb - exp2;
    Rounded r{0, lsb, sticky};
    if (drop <= 0) {
        r.mantissa = n.bits_from(0) << (-drop);
        return r;
    }
    r.mantissa = n.bits_from(drop);
    const bool half = n.bit(drop - 1);
    const bool rest = sticky || n.any_below(drop - 1);
    r.inexact = half || rest;
    if (half && (rest || (r.mantissa & 1u) != 0))
        ++r.mantissa;
    if (r.mantissa == (uint64_t(1) << mantissa_bits)) {
        r.mantissa >>= 1;
        ++r.lsb;
    }
    return r;
}

// The bits of the value of format `f` nearest n x 2^exp2 (plus a little
// when `sticky`), n not zero; errno ERANGE on overflow and on a tiny
// inexact result (tininess after rounding, as glibc sees it on x86).
uint64_t round_to_format(const Big &n, int exp2, bool sticky, bool negative, const Format &f)
{
    const uint64_t sign = uint64_t(negative) << (f.mantissa_bits + f.exponent_bits - 1);
    const Rounded r = round_at(n, exp2, sticky, f.mantissa_bits, f.lowest);
    const int top = 1 - f.bias;  // exponent of the smallest normal value
    if (r.mantissa >= (uint64_t(1) << (f.mantissa_bits - 1))) {
        const int exponent = r.lsb + f.mantissa_bits - 1;
        if (exponent > f.bias) {
            errno = ERANGE;
            return infinity_bits(f, negative);
        }
        if (r.inexact && exponent == top) {
            // Perhaps rounded up into the smallest normal value: tiny when
            // the value rounded with an unbounded exponent stays below it.
            const Rounded wide = round_at(n, exp2, sticky, f.mantissa_bits, -100000);
            if (wide.lsb + f.mantissa_bits - 1 < top)
                errno = ERANGE;
        }
        const uint64_t biased = static_cast<uint64_t>(exponent + f.bias);
        return sign | (biased << (f.mantissa_bits - 1)) | (r.mantissa & ((uint64_t(1) << (f.mantissa_bits - 1)) - 1));
    }
    if (r.inexact)
        errno = ERANGE;
    return sign | r.mantissa;
}

// Parsing.

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` begins with `word` (lower case), letters in either case.
bool starts_with(const char *text, const char *word)
{
    for (; *word != '\0'; ++text, ++word)
        if (lower(*text) != *word)
            return false;
    return true;
}

// An exponent's digits, kept within bounds that no value reaches.
const char *read_exponent(const char *p, long *exponent)
{
    const char *q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (!is_digit(*q))
        return p;
    long e = 0;
    for (; is_digit(*q); ++q)
        if (e < 100000000)
            e = e * 10 + (*q - '0');
    *exponent = negative ? -e : e;
    return q;
}

// Most significant decimal digits kept; the ones behind only say whether
// the number is a little more (a value halfway between two of a binary
// format has at most 768 significant digits).
constexpr int kept_digits = 800;

struct Parsed {
    enum Kind { none, zero, finite, infinite, not_a_number } kind = none;
    bool negative = false;
    uint64_t nan_payload = 0;
    bool has_payload = false;
    // Decimal: digits x 10^exp10. Hexadecimal: mantissa x 2^exp2.
    bool hex = false;
    char digits[kept_digits];
    int ndigits = 0;
    long exp10 = 0;
    uint64_t mantissa = 0;
    long exp2 = 0;
    bool sticky = false;
    const char *end = nullptr;
};

// The n-char sequence of "nan(...)" as strtoull with base 0 reads it; set
// only when the whole sequence is such a number.
bool nan_payload(const char *from, const char *to, uint64_t *payload)
{
    int base = 10;
    const char *p = from;
    if (p < to && *p == '0') {
        base = 8;
        if (p + 1 < to && lower(p[1]) == 'x' && p + 2 < to && hex_value(p[2]) >= 0) {
            base = 16;
            p += 2;
        }
    }
    if (p == to)
        return false;
    uint64_t v = 0;
    bool over = false;
    bool whole = true;
    for (; p < to; ++p) {
        const int d = hex_value(*p);
        if (d < 0 || d >= base) {
            whole = false;
            break;
        }
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            over = true;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // As strtoull: the largest value, and errno ERANGE, which strtod
    // leaves, for the digits it took, even when more follow.
    if (over)
        errno = ERANGE;
    *payload = over ? UINT64_MAX : v;
    return whole;
}

void parse(const char *text, Parsed &out)
{
    const char *p = text;
    while (is_space(*p))
        ++p;
    if (*p == '+' || *p == '-')
        out.negative = *p++ == '-';
    if (starts_with(p, "inf")) {
        out.kind = Parsed::infinite;
        out.end = p + (starts_with(p, "infinity") ? 8 : 3);
        return;
    }
    if (starts_with(p, "nan")) {
        out.kind = Parsed::not_a_number;
        p += 3;
        if (*p == '(') {
            const char *q = p + 1;
            while (is_digit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_')
                ++q;
            if (*q == ')') {
                out.has_payload = nan_payload(p + 1, q, &out.nan_payload);
                p = q + 1;
            }
        }
        out.end = p;
        return;
    }
    if (p[0] == '0' && lower(p[1]) == 'x' && (hex_value(p[2]) >= 0 || (p[2] == '.' && hex_value(p[3]) >= 0))) {
        out.hex = true;
        p += 2;
        int significant = 0;
        bool point = false;
        for (;; ++p) {
            if (*p == '.' && !point) {
                point = true;
                continue;
            }
            const int d = hex_value(*p);
            if (d < 0)
                break;
            if (significant == 0 && d == 0) {
                if (point)
                    out.exp2 -= 4;
                continue;
            }
            if (significant < 15) {
                out.mantissa = out.mantissa << 4 | static_cast<uint64_t>(d);
                ++significant;
                if (point)
                    out.exp2 -= 4;
            } else {
                out.sticky = out.sticky || d != 0;
                if (!point)
                    out.exp2 += 4;
            }
        }
        if (lower(*p) == 'p') {
            long e = 0;
            const char *after = read_exponent(p + 1, &e);
            if (after != p + 1) {
                out.exp2 += e;
                p = after;
            }
        }
        out.kind = out.mantissa == 0 ? Parsed::zero : Parsed::finite;
        out.end = p;
        return;
    }
    bool any = false, point = false;
    for (;; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_digit(*p))
            break;
        any = true;
        const char d = *p;
        if (out.ndigits == 0 && d == '0') {
            if (point)
                --out.exp10;
            continue;
        }
        if (out.ndigits < kept_digits) {
            out.digits[out.ndigits++] = d;
            if (point)
                --out.exp10;
        } else {
            out.sticky = out.sticky || d != '0';
            if (!point)
                ++out.exp10;
        }
    }
    if (!any)
        return;
    if (lower(*p) == 'e') {
        long e = 0;
        const char *after = read_exponent(p + 1, &e);
        if (after != p + 1) {
            out.exp10 += e;
            p = after;
        }
    }
    out.kind = out.ndigits == 0 ? Parsed::zero : Parsed::finite;
    out.end = p;
}

const double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The bits of the parsed finite, non-zero number in format `f`.
uint64_t finite_bits(const Parsed &in, const Format &f)
{
    if (in.hex) {
        const Big n(in.mantissa);
        return round_to_format(n,
                               static_cast<int>(in.exp2 < -100000  ? -100000
                                                : in.exp2 > 100000 ? 100000
                                                                   : in.exp2),
                               in.sticky, in.negative, f);
    }
    // The decimal exponent of the leading digit: beyond the format's range
    // the value is an infinity or rounds to zero.
    const long lead = in.ndigits - 1 + in.exp10;
    if (lead > (f.mantissa_bits == 53 ? 310 : 40)) {
        errno = ERANGE;
        return infinity_bits(f, in.negative);
    }
    if (lead < (f.mantissa_bits == 53 ? -326 : -47)) {
        errno = ERANGE;
        return uint64_t(in.negative) << (f.mantissa_bits + f.exponent_bits - 1);
    }
    Big n;
    for (int i = 0; i < in.ndigits; ++i) {
        n.mul_small(10);
        n.add_small(static_cast<uint32_t>(in.digits[i] - '0'));
    }
    const int e = static_cast<int>(in.exp10);
    if (e >= 0) {
        n.mul_pow10(e);
        return round_to_format(n, 0, in.sticky, in.negative, f);
    }
    Big divisor(1);
    divisor.mul_pow10(-e);
    // A quotient of 67 or 68 bits, and the remainder's say.
    const int shift = divisor.bits() - n.bits() + 67;
    if (shift >= 0)
        n.shl(shift);
    else
        divisor.shl(-shift);
    Big q;
    divide(n, divisor, 68, q);
    return round_to_format(q, -shift, in.sticky || !n.zero(), in.negative, f);
}

template <typename T>
T parse_number(const char *text, char **end, const Format &f)
{
    Parsed in;
    parse(text, in);
    if (end != nullptr)
        *end = const_cast<char *>(in.kind == Parsed::none ? text : in.end);
    const unsigned width = static_cast<unsigned>(f.mantissa_bits + f.exponent_bits);
    const uint64_t sign = uint64_t(in.negative) << (width - 1);
    uint64_t bits = 0;
    switch (in.kind) {
    case Parsed::none: bits = 0; break;
    case Parsed::zero: bits = sign; break;
    case Parsed::infinite: bits = infinity_bits(f, in.negative); break;
    case Parsed::not_a_number: {
        const uint64_t fraction_mask = (uint64_t(1) << (f.mantissa_bits - 1)) - 1;
        const uint64_t quiet = uint64_t(1) << (f.mantissa_bits - 2);
        bits = infinity_bits(f, in.negative) | quiet;
        if (in.has_payload)
            bits |= in.nan_payload & fraction_mask & ~quiet;
        break;
    }
    case Parsed::finite:
        // Few digits and a small exponent: one exact operation rounds once.
        if (!in.hex && !in.sticky && in.ndigits <= (f.mantissa_bits == 53 ? 15 : 7) && in.exp10 >= -22 &&
            in.exp10 <= 22 && (f.mantissa_bits == 53 || (in.exp10 >= -10 && in.exp10 <= 10))) {
            uint64_t d = 0;
            for (int i = 0; i < in.ndigits; ++i)
                d = d * 10 + static_cast<uint64_t>(in.digits[i] - '0');
            if (f.mantissa_bits == 53) {
                double v = static_cast<double>(d);
                v = in.exp10 >= 0 ? v * exact_powers[in.exp10] : v / exact_powers[-in.exp10];
                bits = double_bits(in.negative ? -v : v);
            } else {
                float v = static_cast<float>(d);
                const float power = static_cast<float>(exact_powers[in.exp10 >= 0 ? in.exp10 : -in.exp10]);
                v = in.exp10 >= 0 ? v * power : v / power;
                bits = float_bits(in.negative ? -v : v);
            }
            break;
        }
        bits = finite_bits(in, f);
        break;
    }
    if constexpr (sizeof(T) == 8)
        return double_of(bits);
    else
        return float_of(static_cast<uint32_t>(bits));
}

// Printing from the exact digits.

// Writes `text` as snprintf would and gives its length.
int emit(char *dest, std::size_t size, const std::string &text)
{
    if (size > 0) {
        const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(dest, text.data(), n);
        dest[n] = '\0';
    }
    return static_cast<int>(text.size());
}

// A finite, non-zero |value| as digits x 10^exp10, every digit exact
// (no leading or trailing zeros).
struct Exact {
    std::string digits;
    int exp10 = 0;
};

Exact exact_decimal(double value)
{
    const uint64_t bits = double_bits(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int e;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= uint64_t(1) << 52;
        e = biased - 1075;
    }
    Big n(m);
    Exact out;
    if (e >= 0) {
        n.shl(e);
    } else {
        n.mul_pow5(-e);
        out.exp10 = e;
    }
    std::string all = n.decimal();
    // The exact digits end in zeros when the value is a multiple of ten.
    std::size_t keep = all.size();
    while (keep > 1 && all[keep - 1] == '0')
        --keep;
    out.exp10 += static_cast<int>(all.size() - keep);
    all.resize(keep);
    out.digits = all;
    return out;
}

// The first `keep` digits of `d`, rounded to nearest with ties to even on
// the exact digits; a carry gives one digit more ("99" kept 1 gives "10").
// `keep` may be 0 or less (all digits lie below the place kept).
std::string round_digits(const std::string &d, long keep, bool *carried)
{
    *carried = false;
    if (keep >= static_cast<long>(d.size()))
        return d;
    bool up;
    if (keep < 0) {
        up = false;
    } else {
        const char next = d[static_cast<std::size_t>(keep)];
        bool rest = false;
        for (std::size_t i = static_cast<std::size_t>(keep) + 1; i < d.size() && !rest; ++i)
            rest = d[i] != '0';
        const bool odd = keep > 0 && ((d[static_cast<std::size_t>(keep) - 1] - '0') & 1) != 0;
        up = next > '5' || (next == '5' && (rest || odd));
    }
    std::string out = keep > 0 ? d.substr(0, static_cast<std::size_t>(keep)) : std::string();
    if (!up)
        return out;
    int i = static_cast<int>(out.size()) - 1;
    for (; i >= 0 && out[static_cast<std::size_t>(i)] == '9'; --i)
        out[static_cast<std::size_t>(i)] = '0';
    if (i >= 0) {
        ++out[static_cast<std::size_t>(i)];
    } else {
        out.insert(out.begin(), '1');
        *carried = true;
    }
    return out;
}

// "%.<precision>f" of digits x 10^exp10 (digits may be empty: zero).
std::string fixed_text(const Exact &x, int precision)
{
    const long lead = static_cast<long>(x.digits.size()) + x.exp10;  // digits before the point
    const long keep = lead + precision;
    bool carried = false;
    std::string d = x.digits.empty() ? std::string() : round_digits(x.digits, keep, &carried);
    long before = lead + (carried ? 1 : 0);
    if (keep <= 0) {
        // Rounded away, or up to one unit of the last place.
        before = 1 - precision;
        if (d.empty())
            before = 0;
    }
    // d now holds the digits from the place 10^(before-1) down.
    std::string out;
    if (before <= 0) {
        out = "0";
    } else {
        for (long i = 0; i < before; ++i)
            out += i < static_cast<long>(d.size()) ? d[static_cast<std::size_t>(i)] : '0';
    }
    if (precision > 0) {
        out += '.';
        for (long place = 1; place <= precision; ++place) {
            const long i = before - 1 + place;  // index into d
            out += i >= 0 && i < static_cast<long>(d.size()) ? d[static_cast<std::size_t>(i)] : '0';
        }
    }
    return out;
}

std::string exponent_text(int e)
{
    std::string out = e < 0 ? "e-" : "e+";
    const int a = e < 0 ? -e : e;
    if (a < 10)
        out += '0';
    out += std::to_string(a);
    return out;
}

// "%.<precision>e" of digits x 10^exp10 (zero when digits is empty).
std::string scientific_text(const Exact &x, int precision, int *exponent)
{
    std::string d;
    int e = 0;
    if (!x.digits.empty()) {
        bool carried = false;
        d = round_digits(x.digits, precision + 1, &carried);
        e = static_cast<int>(x.digits.size()) - 1 + x.exp10 + (carried ? 1 : 0);
    }
    d.resize(static_cast<std::size_t>(precision) + 1, '0');
    if (d[0] == '0' && x.digits.empty())
        e = 0;
    *exponent = e;
    std::string out(1, d[0]);
    if (precision > 0)
        out += '.' + d.substr(1);
    return out + exponent_text(e);
}

std::string general_text(const Exact &x, int precision)
{
    const int p = precision == 0 ? 1 : precision;
    int e = 0;
    if (!x.digits.empty()) {
        bool carried = false;
        round_digits(x.digits, p, &carried);
        e = static_cast<int>(x.digits.size()) - 1 + x.exp10 + (carried ? 1 : 0);
    }
    std::string out;
    std::size_t mantissa_end;
    if (p > e && e >= -4) {
        out = fixed_text(x, p - 1 - e);
        mantissa_end = out.size();
    } else {
        int ignored = 0;
        out = scientific_text(x, p - 1, &ignored);
        mantissa_end = out.find('e');
    }
    std::string mantissa = out.substr(0, mantissa_end);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    return mantissa + out.substr(mantissa_end);
}

// Shortest texts.

struct U128 {
    uint64_t hi, lo;
};

U128 multiply(uint64_t a, uint64_t b)
{
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return U128{p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

// floor(log2(10^e)), floor(log10(2^e)) and floor(log10(3/4 x 2^e)) for the
// exponents the formats have.
int floor_log2_pow10(int e) { return (e * 1741647) >> 19; }
int floor_log10_pow2(int e) { return (e * 1262611) >> 22; }
int floor_log10_three_quarters_pow2(int e) { return (e * 1262611 - 524031) >> 22; }

constexpr int pow10_min = -292, pow10_max = 326;

// For each k from pow10_min to pow10_max, g = floor(10^k x 2^(127 -
// floor(log2 10^k))) + 1: 10^k scaled into [2^127, 2^128) and rounded up.
class Pow10Table {
public:
    Pow10Table()
    {
        for (int k = pow10_min; k <= pow10_max; ++k) {
            Big beta;
            if (k >= 0) {
                beta.set(1);
                beta.mul_pow10(k);
                const int shift = 127 - (beta.bits() - 1);
                if (shift >= 0) {
                    beta.shl(shift);
                } else {
                    Big q(0);
                    for (int i = 127; i >= 0; --i)
                        if (beta.bit(i - shift))
                            q.set_bit(i);
                    beta = q;
                }
            } else {
                Big x(1);
                x.mul_pow10(-k);
                Big a(1);
                a.shl(127 + x.bits());
                divide(a, x, 129, beta);
            }
            U128 g{beta.bits_from(64), beta.bits_from(0)};
            if (++g.lo == 0)
                ++g.hi;
            g_[k - pow10_min] = g;
        }
    }
    U128 g128(int k) const { return g_[k - pow10_min]; }
    // The same power scaled into [2^63, 2^64) and rounded up.
    uint64_t g64(int k) const
    {
        U128 g = g_[k - pow10_min];
        const uint64_t floor_hi = g.lo == 0 ? g.hi - 1 : g.hi;
        return floor_hi + 1;
    }

private:
    U128 g_[pow10_max - pow10_min + 1];
};

const Pow10Table &powers()
{
    static const Pow10Table table;
    return table;
}

uint64_t round_to_odd(U128 g, uint64_t cp)
{
    const U128 x = multiply(g.lo, cp);
    const U128 y = multiply(g.hi, cp);
    const uint64_t y0 = y.lo + x.hi;
    const uint64_t y1 = y.hi + (y0 < y.lo ? 1 : 0);
    return y1 | (y0 > 1 ? 1 : 0);
}

uint32_t round_to_odd(uint64_t g, uint32_t cp)
{
    const uint64_t b01 = static_cast<uint64_t>(cp) * (g & 0xFFFFFFFFu);
    const uint64_t b11 = static_cast<uint64_t>(cp) * (g >> 32);
    const uint64_t hi = b11 + (b01 >> 32);
    const uint32_t y1 = static_cast<uint32_t>(hi >> 32);
    const uint32_t y0 = static_cast<uint32_t>(hi);
    return y1 | (y0 > 1 ? 1u : 0u);
}

struct Shortest {
    uint64_t digits;
    int exp10;
};

// The shortest decimal in the rounding interval of c x 2^q, nearest on a
// tie; `closer` when the interval below is half as wide (c a power of two
// that is not the lowest normal).
template <typename Word, typename G>
Shortest shortest_of(Word c, int q, bool closer, G g_of)
{
    const bool even = (c & 1u) == 0;
    const Word cbl = static_cast<Word>(4 * c - 2 + (closer ? 1 : 0));
    const Word cb = static_cast<Word>(4 * c);
    const Word cbr = static_cast<Word>(4 * c + 2);
    const int k = closer ? floor_log10_three_quarters_pow2(q) : floor_log10_pow2(q);
    const int h = q + floor_log2_pow10(-k) + 1;
    const auto g = g_of(-k);
    const Word vbl = round_to_odd(g, static_cast<Word>(cbl << h));
    const Word vb = round_to_odd(g, static_cast<Word>(cb << h));
    const Word vbr = round_to_odd(g, static_cast<Word>(cbr << h));
    const Word lower = static_cast<Word>(vbl + (even ? 0 : 1));
    const Word upper = static_cast<Word>(vbr - (even ? 0 : 1));
    const Word s = static_cast<Word>(vb / 4);
    if (s >= 10) {
        const Word sp = static_cast<Word>(s / 10);
        const bool up_inside = lower <= 40 * sp;
        const bool wp_inside = 40 * sp + 40 <= upper;
        if (up_inside != wp_inside)
            return Shortest{static_cast<uint64_t>(sp + (wp_inside ? 1 : 0)), k + 1};
    }
    const bool u_inside = lower <= 4 * s;
    const bool w_inside = 4 * s + 4 <= upper;
    if (u_inside != w_inside)
        return Shortest{static_cast<uint64_t>(s + (w_inside ? 1 : 0)), k};
    const Word mid = static_cast<Word>(4 * s + 2);
    const bool up = vb > mid || (vb == mid && (s & 1u) != 0);
    return Shortest{static_cast<uint64_t>(s + (up ? 1 : 0)), k};
}

// Writes the decimal digits of v at `out`, giving their count.
int put_digits(char *out, uint64_t v)
{
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
}

// The text of a shortest decimal of c x 2^q in the shorter notation, into
// `out` (RK_SHORTEST_ROOM bytes); gives its length.
int shortest_text(char *out, bool negative, Shortest d, uint64_t c, int q)
{
    while (d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.exp10;
    }
    char digits[20];
    const int n = put_digits(digits, d.digits);
    const int e = n - 1 + d.exp10;
    const int ae = e < 0 ? -e : e;
    const int scientific_length = n + (n > 1 ? 1 : 0) + 2 + (ae >= 100 ? 3 : 2);
    const int fixed_length = d.exp10 >= 0 ? n + d.exp10 : e >= 0 ? n + 1 : n + 1 - e;
    int length = 0;
    if (negative)
        out[length++] = '-';
    if (fixed_length <= scientific_length) {
        if (d.exp10 >= 0) {
            // A whole number: all its digits.
            if (q <= 0) {
                length += put_digits(out + length, c >> -q);
            } else if (q < 64 && (c >> (64 - q)) == 0) {
                length += put_digits(out + length, c << q);
            } else {
                // Below 10^25, as a shorter exponent form is taken beyond.
                Big v(c);
                v.shl(q);
                char reversed[RK_SHORTEST_ROOM];
                int k = 0;
                while (!v.zero() && k < static_cast<int>(sizeof reversed))
                    reversed[k++] = static_cast<char>('0' + v.div_small(10));
                while (k > 0)
                    out[length++] = reversed[--k];
            }
        } else if (e >= 0) {
            std::memcpy(out + length, digits, static_cast<std::size_t>(e) + 1);
            length += e + 1;
            out[length++] = '.';
            std::memcpy(out + length, digits + e + 1, static_cast<std::size_t>(n - e - 1));
            length += n - e - 1;
        } else {
            out[length++] = '0';
            out[length++] = '.';
            for (int i = 0; i < -e - 1; ++i)
                out[length++] = '0';
            std::memcpy(out + length, digits, static_cast<std::size_t>(n));
            length += n;
        }
        return length;
    }
    out[length++] = digits[0];
    if (n > 1) {
        out[length++] = '.';
        std::memcpy(out + length, digits + 1, static_cast<std::size_t>(n - 1));
        length += n - 1;
    }
    out[length++] = 'e';
    out[length++] = e < 0 ? '-' : '+';
    if (ae < 10)
        out[length++] = '0';
    length += put_digits(out + length, static_cast<uint64_t>(ae));
    return length;
}

// Writes `length` characters of `text` as snprintf would and gives length.
int emit(char *dest, std::size_t size, const char *text, int length)
{
    if (size > 0) {
        const std::size_t n = static_cast<std::size_t>(length) < size - 1 ? static_cast<std::size_t>(length) : size - 1;
        std::memcpy(dest, text, n);
        dest[n] = '\0';
    }
    return length;
}

const char *non_finite_text(bool negative, bool nan)
{
    return nan ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf");
}

// Scanning a stream as fscanf does.

// Takes from `file` the characters of one scanf item: the longest text
// that is or begins a number of the item's kind.
class Scanner {
public:
    explicit Scanner(FILE *file) : file_(file) {}

    // Skips white space; false at the end of the input.
    bool skip_space()
    {
        int c;
        do
            c = std::getc(file_);
        while (c != EOF && is_space(static_cast<char>(c)));
        if (c == EOF)
            return false;
        std::ungetc(c, file_);
        return true;
    }
    bool integer(int *value)
    {
        text_.clear();
        accept("+-");
        const std::size_t begin = text_.size();
        while (accept_digit())
            ;
        if (text_.size() == begin)
            return false;
        // As strtol reads it into a 64-bit long, then cut to an int.
        long long v = 0;
        bool over = false;
        for (std::size_t i = begin; i < text_.size(); ++i) {
            const int d = text_[i] - '0';
            if (v > (INT64_MAX - d) / 10)
                over = true;
            else
                v = v * 10 + d;
        }
        const bool negative = text_[0] == '-';
        if (over)
            v = negative ? INT64_MIN : INT64_MAX;
        else if (negative)
            v = -v;
        *value = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        return true;
    }
    bool real(float *value)
    {
        text_.clear();
        accept("+-");
        const int c = peek();
        if (c == 'n' || c == 'N') {
            if (!word("nan"))
                return false;
        } else if (c == 'i' || c == 'I') {
            if (!word("inf"))
                return false;
            if (peek() == 'i' || peek() == 'I')
                if (!word("inity"))
                    return false;
        } else {
            bool hex = false;
            if (peek() == '0') {
                take();
                if (peek() == 'x' || peek() == 'X') {
                    take();
                    hex = true;
                }
            }
            bool point = false, exponent = false;
            for (;;) {
                const int d = peek();
                if (d == EOF)
                    break;
                const char ch = static_cast<char>(d);
                if (is_digit(ch) || (hex && !exponent && hex_value(ch) >= 0)) {
                    take();
                } else if (ch == '.' && !point && !exponent) {
                    point = true;
                    take();
                } else if (!exponent && lower(ch) == (hex ? 'p' : 'e') && has_digits()) {
                    exponent = true;
                    take();
                    if (peek() == '+' || peek() == '-')
                        take();
                } else {
                    break;
                }
            }
        }
        // As glibc's fscanf: what was taken must begin with a number ("1e"
        // is 1), and "0x" alone is none.
        const bool sign = !text_.empty() && (text_[0] == '+' || text_[0] == '-');
        if (text_.empty() || (text_.size() == (sign ? 3u : 2u) && hex_prefix()))
            return false;
        char *end = nullptr;
        const float v = rk_strtof(text_.c_str(), &end);
        if (end == text_.c_str())
            return false;
        *value = v;
        return true;
    }

private:
    int peek()
    {
        const int c = std::getc(file_);
        if (c != EOF)
            std::ungetc(c, file_);
        return c;
    }
    void take() { text_ += static_cast<char>(std::getc(file_)); }
    bool accept(const char *set)
    {
        const int c = peek();
        if (c == EOF || c == 0 || std::strchr(set, c) == nullptr)
            return false;
        take();
        return true;
    }
    bool accept_digit()
    {
        const int c = peek();
        if (c == EOF || !is_digit(static_cast<char>(c)))
            return false;
        take();
        return true;
    }
    // Takes the letters of `w` as long as they match; true when all did.
    bool word(const char *w)
    {
        for (; *w != '\0'; ++w) {
            const int c = peek();
            if (c == EOF || lower(static_cast<char>(c)) != *w)
                return false;
            take();
        }
        return true;
    }
    bool hex_prefix() const
    {
        const std::size_t at = !text_.empty() && (text_[0] == '+' || text_[0] == '-') ? 1 : 0;
        return text_.size() >= at + 2 && text_[at] == '0' && lower(text_[at + 1]) == 'x';
    }
    // Whether the text taken so far holds a digit (after any "0x").
    bool has_digits() const
    {
        std::size_t from = 0;
        if (text_.size() >= 2 && text_[0] == '0' && lower(text_[1]) == 'x')
            from = 2;
        else if (text_.size() >= 3 && (text_[0] == '+' || text_[0] == '-') && text_[1] == '0' && lower(text_[2]) == 'x')
            from = 3;
        for (std::size_t i = from; i < text_.size(); ++i)
            if (hex_value(text_[i]) >= 0)
                return true;
        return from > 0;
    }

    FILE *file_;
    std::string text_;
};

}  // namespace

double rk_strtod(const char *text, char **end) { return parse_number<double>(text, end, binary64); }

float rk_strtof(const char *text, char **end) { return parse_number<float>(text, end, binary32); }

int rk_format_double(char *dest, std::size_t size, double value, char conversion, int precision)
{
    if (conversion != 'f' && conversion != 'e' && conversion != 'g')
        return -1;
    if (precision < 0)
        precision = 6;
    const bool negative = std::signbit(value);
    if (!std::isfinite(value))
        return emit(dest, size, non_finite_text(negative, std::isnan(value)));
    std::string text;
    try {
        const Exact x = value == 0.0 ? Exact{} : exact_decimal(value);
        int ignored = 0;
        text = conversion == 'f'   ? fixed_text(x, precision)
               : conversion == 'e' ? scientific_text(x, precision, &ignored)
                                   : general_text(x, precision);
    } catch (...) {
        return emit(dest, size, "");
    }
    return emit(dest, size, (negative ? "-" : "") + text);
}

int rk_format_shortest(char *dest, std::size_t size, double value)
{
    const bool negative = std::signbit(value);
    if (!std::isfinite(value))
        return emit(dest, size, non_finite_text(negative, std::isnan(value)));
    if (value == 0.0)
        return emit(dest, size, negative ? "-0" : "0");
    const uint64_t bits = double_bits(value);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t c = biased != 0 ? fraction | (uint64_t(1) << 52) : fraction;
    const int q = (biased != 0 ? biased : 1) - 1075;
    const Pow10Table &table = powers();
    const Shortest d = shortest_of<uint64_t>(c, q, fraction == 0 && biased > 1, [&](int k) { return table.g128(k); });
    char text[RK_SHORTEST_ROOM + 16];
    return emit(dest, size, text, shortest_text(text, negative, d, c, q));
}

int rk_format_shortest(char *dest, std::size_t size, float value)
{
    const bool negative = std::signbit(value);
    if (!std::isfinite(value))
        return emit(dest, size, non_finite_text(negative, std::isnan(value)));
    if (value == 0.0f)
        return emit(dest, size, negative ? "-0" : "0");
    const uint32_t bits = float_bits(value);
    const uint32_t fraction = bits & ((1u << 23) - 1);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    const uint32_t c = biased != 0 ? fraction | (1u << 23) : fraction;
    const int q = (biased != 0 ? biased : 1) - 150;
    const Pow10Table &table = powers();
    const Shortest d = shortest_of<uint32_t>(c, q, fraction == 0 && biased > 1, [&](int k) { return table.g64(k); });
    char text[RK_SHORTEST_ROOM + 16];
    return emit(dest, size, text, shortest_text(text, negative, d, c, q));
}

int rk_scan_channel_position(FILE *file, int *number, float values[6])
{
    Scanner in(file);
    int got = 0;
    try {
        if (!in.skip_space())
            return EOF;
        if (!in.integer(number))
            return 0;
        for (got = 1; got < 7; ++got)
            if (!in.skip_space() || !in.real(&values[got - 1]))
                return got;
    } catch (const std::bad_alloc &) {
        // A number's text could not be held: what was converted stands.
    }
    return got;
}
