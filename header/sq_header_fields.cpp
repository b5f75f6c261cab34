// The field walk over a header640 shared by megmeta, megdump and the Python
// module.
#include "header/sq_header_fields.h"

namespace sq_fields {

namespace {

// Turns the parts of a header640 into visitor calls. Methods that take a name emit the key and
// then exactly one value, object or array, so whatever runs between begin_object and end_object
// keeps keys and values paired. It holds the visitor by reference and must not outlive it.
class Walk {
public:
    Walk(HeaderVisitor &v, Entries entries) : v_(v), all_(entries == Entries::all) {}

    // With Entries::all the count is not looked at, so the whole table goes out even when the
    // count is 0 or out of range. Otherwise a count of 700 for 640 channels gives 640, and -1
    // gives 0.
    std::size_t used(int count, std::size_t capacity) const
    {
        return all_ ? capacity : entries_in_use(count, capacity);
    }

    // The overloads pick integer or real from the field's declared type, so a byte field goes out
    // as a number and not as a character. A double would be ambiguous here and fail to compile.
    void value(int x) { v_.integer(x); }
    void value(unsigned char x) { v_.integer(x); }
    void value(float x) { v_.real(x); }

    template <typename T>
    void field(const char *name, T x)
    {
        v_.key(name);
        value(x);
    }

    // Takes the field as an array so that its width is known. The size passed on leaves out the
    // zero byte, and a text that fills its field has none, so a visitor must go by the size.
    template <std::size_t N>
    void text(const char *name, const char (&f)[N])
    {
        v_.key(name);
        v_.text(f, sq_text::length(f));
    }

    template <typename T>
    void column(const T *values, std::size_t n)
    {
        // The size is announced before the elements, so it must equal the number of value calls
        // that follow. With n == 0 the visitor still gets a begin and end pair, an empty array.
        v_.begin_array(n);
        for (std::size_t i = 0; i < n; ++i)
            value(values[i]);
        v_.end_array();
    }

    // The length comes from the array's type, so these columns go out at full length even with
    // Entries::in_use; ref_ch, for one, is not cut to nrefchan.
    template <typename T, std::size_t N>
    void column(const char *name, const T (&values)[N])
    {
        v_.key(name);
        column(values, N);
    }

    // The object `name`, its fields written by fields().
    template <typename Fields>
    void object(const char *name, Fields fields)
    {
        v_.key(name);
        v_.begin_object();
        // Runs before object() returns, so the callers' lambdas may capture their locals by
        // reference.
        fields();
        v_.end_object();
    }

    // The array `name` of n objects, the fields of each written by
    // fields(items[i]).
    template <typename T, typename Fields>
    void objects(const char *name, const T *items, std::size_t n, Fields fields)
    {
        v_.key(name);
        v_.begin_array(n);
        for (std::size_t i = 0; i < n; ++i) {
            v_.begin_object();
            // The callback must write only named members here, since the braces of each item are
            // already emitted around it.
            fields(items[i]);
            v_.end_object();
        }
        v_.end_array();
    }

    // A struct whose one field `comp` holds three components.
    void comp(const char *name, const float *c)
    {
        object(name, [&] { column("comp", c, 3); });
    }

    // For pointers, whose type carries no length: the caller must vouch for n readable floats.
    void column(const char *name, const float *values, std::size_t n)
    {
        v_.key(name);
        column(values, n);
    }

    void positions(const char *name, const position *p, std::size_t n)
    {
        objects(name, p, n, [&](const position &x) {
            comp("r_s", x.r_s.comp);
            comp("u_s", x.u_s.comp);
        });
    }

    void sub_info(const sub_info_rec &s)
    {
        object("sub_info", [&] {
            v_.key("sex");
            // A single char is no array, so text() above cannot take it. A zero byte goes out as
            // an empty text, any other byte as a text of size 1.
            v_.text(&s.sex, s.sex == '\0' ? 0 : 1);
            text("notes", s.notes);
            field("height", s.height);
            field("weight", s.weight);
            field("birthday", s.birthday);
            field("birthmonth", s.birthmonth);
            field("birthyear", s.birthyear);
        });
    }

    void segments(const sgmt_rec *s, std::size_t n)
    {
        objects("sgmt", s, n, [&](const sgmt_rec &x) {
            field("start", x.start);
            field("ntptot", x.ntptot);
            field("type", x.type);
            field("no_samples", x.no_samples);
            field("st_sample", x.st_sample);
        });
    }

    void trials(const smpl_rec *s, std::size_t n)
    {
        objects("smpl", s, n, [&](const smpl_rec &x) {
            field("start", x.start);
            field("ntptot", x.ntptot);
            field("ntppre", x.ntppre);
            field("type", x.type);
            field("quality", x.quality);
        });
    }

    // Only the number of channels follows n. Inside each one, wgt and pos are written for all
    // SQ_MAX_COILS places whatever ncoils says, so a reader must use ncoils to tell which coils
    // count.
    void channels(const ch_info *ch, std::size_t n)
    {
        objects("ch", ch, n, [&](const ch_info &c) {
            field("type", c.type);
            field("number", c.number);
            text("label", c.label);
            field("flag", c.flag);
            field("amvbit", c.amvbit);
            field("calib", c.calib);
            text("unit", c.unit);
            field("ncoils", c.ncoils);
            column("wgt", c.wgt);
            positions("pos", c.pos, SQ_MAX_COILS);
        });
    }

    void cosdir(const float (&m)[3][3])
    {
        // The item type is a row of three floats, so the matrix becomes three objects with one
        // comp each: m[1][2] ends up as cosdir[1].comp[2].
        objects("cosdir", m, 3, [&](const float(&row)[3]) { column("comp", row, 3); });
    }

    void filters(const char *name, const filt_rec (&f)[SQ_MAX_FILTERS])
    {
        // Every filter slot is written, whether or not the filter count of the header covers it.
        objects(name, f, SQ_MAX_FILTERS, [&](const filt_rec &x) {
            field("type", x.type);
            column("param", x.param);
        });
    }

private:
    HeaderVisitor &v_;
    bool all_;
};

}  // namespace

std::size_t entries_in_use(int count, std::size_t capacity)
{
    // Tested before the cast: -1 as std::size_t would be a huge number and come out as the full
    // capacity instead of 0.
    if (count <= 0)
        return 0;
    return static_cast<std::size_t>(count) < capacity ? static_cast<std::size_t>(count) : capacity;
}

std::string latin1_to_utf8(const char *bytes, std::size_t size)
{
    std::string out;
    // A lower bound only, since each byte from 0x80 up takes two bytes in the result.
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast a signed char such as 0xB5 would be negative and pass the test for
        // plain ASCII.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
            out += static_cast<char>(c);
        else {
            // Codes up to 0xFF fit in two UTF-8 bytes: the top two bits go in the first, the low
            // six in the second. 0xB5 gives 0xC0 | 2 = 0xC2, then 0x80 | 0x35 = 0xB5.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The order of the calls below is the order in which every visitor sees the keys, so moving or
// renaming one changes the output of all of them.
void walk_header(const header640 &h, HeaderVisitor &visitor, Entries entries)
{
    Walk w(visitor, entries);
    visitor.begin_object();
    w.text("stname", h.stname);
    w.text("stver", h.stver);
    w.text("stendian", h.stendian);
    w.text("first_name", h.first_name);
    w.text("last_name", h.last_name);
    w.text("id", h.id);
    w.text("notes", h.notes);
    w.sub_info(h.sub_info);
    w.text("time", h.time);
    w.text("date", h.date);
    w.field("nchan", h.nchan);
    w.field("nelech", h.nelech);
    w.field("nelerefch", h.nelerefch);
    w.field("nmagch", h.nmagch);
    w.field("nmagrefch", h.nmagrefch);
    w.field("nauxch", h.nauxch);
    w.field("nparamch", h.nparamch);
    w.field("ndigitch", h.ndigitch);
    w.field("nflagch", h.nflagch);
    w.field("data_type", h.data_type);
    w.field("smpfq", h.smpfq);
    w.field("hw_low_fr", h.hw_low_fr);
    w.field("hw_hig_fr", h.hw_hig_fr);
    w.field("hw_comb", h.hw_comb);
    w.field("sw_hig_tc", h.sw_hig_tc);
    w.field("compensation", h.compensation);
    w.field("ntpdata", h.ntpdata);
    w.field("no_segments", h.no_segments);
    // Counts are written as stored and only the tables are limited: a no_segments of 9 goes out as
    // 9, followed by an array of SQ_MAX_SEGMENTS entries at most.
    w.segments(h.sgmt, w.used(h.no_segments, SQ_MAX_SEGMENTS));
    w.field("nsmpl", h.nsmpl);
    w.trials(h.smpl, w.used(h.nsmpl, SQ_MAX_TRIALS));
    w.field("nrefchan", h.nrefchan);
    w.column("ref_ch", h.ref_ch);
    w.field("ntpref", h.ntpref);
    w.field("raw_header_type", h.raw_header_type);
    w.field("header_type", h.header_type);
    w.text("conf_file", h.conf_file);
    w.field("header_size", h.header_size);
    w.field("start_reference", h.start_reference);
    w.field("start_data", h.start_data);
    w.field("rawfile", h.rawfile);
    w.field("multiplexed_data", h.multiplexed_data);
    w.field("isns", h.isns);
    w.channels(h.ch, w.used(h.nchan, SQ_MAX_CHANNELS));
    w.comp("r_center", h.r_center);
    w.comp("u_center", h.u_center);
    w.field("th_center", h.th_center);
    w.field("fi_center", h.fi_center);
    w.field("rotation_angle", h.rotation_angle);
    w.cosdir(h.cosdir);
    w.field("irefsys", h.irefsys);
    w.field("num_markers", h.num_markers);
    w.column("i_coil", h.i_coil);
    w.positions("marker", h.marker, w.used(h.num_markers, SQ_MAX_MARKERS));
    w.field("best_chi", h.best_chi);
    w.field("cup_vertex_center", h.cup_vertex_center);
    w.field("cup_fi_center", h.cup_fi_center);
    w.field("cup_rotation_angle", h.cup_rotation_angle);
    w.field("dist_a1_a2", h.dist_a1_a2);
    w.field("dist_inion_nasion", h.dist_inion_nasion);
    w.field("max_circ", h.max_circ);
    w.field("nasion_vertex_inion", h.nasion_vertex_inion);
    w.field("security", h.security);
    w.field("ave_alignement", h.ave_alignement);
    w.field("itri", h.itri);
    w.field("ntpch", h.ntpch);
    w.field("ntppre", h.ntppre);
    w.field("navrg", h.navrg);
    w.field("nover", h.nover);
    w.field("nave_filt", h.nave_filt);
    w.filters("ave_filt", h.ave_filt);
    w.field("stdev", h.stdev);
    w.field("bas_start", h.bas_start);
    w.field("bas_end", h.bas_end);
    w.column("source_files", h.source_files);
    w.field("ichtpl", h.ichtpl);
    w.field("ntptpl", h.ntptpl);
    w.field("ifitpl", h.ifitpl);
    w.field("corlim", h.corlim);
    w.filters("tpl_filt", h.tpl_filt);
    w.column("dummy", h.dummy);
    visitor.end_object();
}

}  // namespace sq_fields
