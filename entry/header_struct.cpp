// Builds the nested struct of a header640 with the MEX operations only.
#include "entry/header_struct.h"

#include <cstddef>
#include <cstring>

namespace {

template <std::size_t N>
mxArray *make_struct(mwSize elements, const char *(&names)[N])
{
    mwSize dims[2] = {elements, 1};
    return mxCreateStructArray(2, dims, static_cast<int>(N), names);
}

mxArray *number(double value) { return mxCreateDoubleScalar(value); }

// The text of a fixed-width field up to its first zero byte, cut at the
// field's width when it holds none.
template <std::size_t N>
mxArray *text(const char (&field)[N])
{
    char buffer[N + 1];
    std::size_t n = sq_text::length(field);
    std::memcpy(buffer, field, n);
    buffer[n] = '\0';
    return mxCreateString(buffer);
}

template <typename T>
mxArray *column(const T *values, mwSize n)
{
    mxArray *a = mxCreateDoubleMatrix(n, 1, mxREAL);
    double *out = mxGetPr(a);
    for (mwSize i = 0; i < n; ++i)
        out[i] = static_cast<double>(values[i]);
    return a;
}

template <typename T, std::size_t N>
mxArray *column(const T (&values)[N])
{
    return column(values, N);
}

// A 1 x 1 struct whose one field `comp` is the 3 x 1 vector.
mxArray *comp_struct(const float *comp)
{
    static const char *names[] = {"comp"};
    mxArray *s = make_struct(1, names);
    mxSetField(s, 0, "comp", column(comp, 3));
    return s;
}

// An n x 1 struct of positions: fields r_s and u_s, each a comp struct.
mxArray *position_array(const position *p, mwSize n)
{
    static const char *names[] = {"r_s", "u_s"};
    mxArray *s = make_struct(n, names);
    for (mwSize i = 0; i < n; ++i) {
        mxSetField(s, i, "r_s", comp_struct(p[i].r_s.comp));
        mxSetField(s, i, "u_s", comp_struct(p[i].u_s.comp));
    }
    return s;
}

mxArray *sub_info_struct(const sub_info_rec &info)
{
    static const char *names[] = {"sex",      "notes",    "height",   "weight",
                                  "birthday", "birthmonth", "birthyear"};
    mxArray *s = make_struct(1, names);
    const char sex[2] = {info.sex, '\0'};
    mxSetField(s, 0, "sex", mxCreateString(sex));
    mxSetField(s, 0, "notes", text(info.notes));
    mxSetField(s, 0, "height", number(info.height));
    mxSetField(s, 0, "weight", number(info.weight));
    mxSetField(s, 0, "birthday", number(info.birthday));
    mxSetField(s, 0, "birthmonth", number(info.birthmonth));
    mxSetField(s, 0, "birthyear", number(info.birthyear));
    return s;
}

mxArray *sgmt_array(const sgmt_rec (&sgmt)[SQ_MAX_SEGMENTS])
{
    static const char *names[] = {"start", "ntptot", "type", "no_samples", "st_sample"};
    mxArray *s = make_struct(SQ_MAX_SEGMENTS, names);
    for (mwSize i = 0; i < SQ_MAX_SEGMENTS; ++i) {
        mxSetField(s, i, "start", number(sgmt[i].start));
        mxSetField(s, i, "ntptot", number(sgmt[i].ntptot));
        mxSetField(s, i, "type", number(sgmt[i].type));
        mxSetField(s, i, "no_samples", number(sgmt[i].no_samples));
        mxSetField(s, i, "st_sample", number(sgmt[i].st_sample));
    }
    return s;
}

mxArray *smpl_array(const smpl_rec (&smpl)[SQ_MAX_TRIALS])
{
    static const char *names[] = {"start", "ntptot", "ntppre", "type", "quality"};
    mxArray *s = make_struct(SQ_MAX_TRIALS, names);
    for (mwSize i = 0; i < SQ_MAX_TRIALS; ++i) {
        mxSetField(s, i, "start", number(smpl[i].start));
        mxSetField(s, i, "ntptot", number(smpl[i].ntptot));
        mxSetField(s, i, "ntppre", number(smpl[i].ntppre));
        mxSetField(s, i, "type", number(smpl[i].type));
        mxSetField(s, i, "quality", number(smpl[i].quality));
    }
    return s;
}

mxArray *ch_array(const ch_info (&ch)[SQ_MAX_CHANNELS])
{
    static const char *names[] = {"type", "number", "label", "flag",  "amvbit",
                                  "calib", "unit",  "ncoils", "wgt", "pos"};
    mxArray *s = make_struct(SQ_MAX_CHANNELS, names);
    for (mwSize i = 0; i < SQ_MAX_CHANNELS; ++i) {
        const ch_info &c = ch[i];
        mxSetField(s, i, "type", number(c.type));
        mxSetField(s, i, "number", number(c.number));
        mxSetField(s, i, "label", text(c.label));
        mxSetField(s, i, "flag", number(c.flag));
        mxSetField(s, i, "amvbit", number(c.amvbit));
        mxSetField(s, i, "calib", number(c.calib));
        mxSetField(s, i, "unit", text(c.unit));
        mxSetField(s, i, "ncoils", number(c.ncoils));
        mxSetField(s, i, "wgt", column(c.wgt));
        mxSetField(s, i, "pos", position_array(c.pos, SQ_MAX_COILS));
    }
    return s;
}

mxArray *cosdir_array(const float (&cosdir)[3][3])
{
    static const char *names[] = {"comp"};
    mxArray *s = make_struct(3, names);
    for (mwSize row = 0; row < 3; ++row)
        mxSetField(s, row, "comp", column(cosdir[row], 3));
    return s;
}

mxArray *filter_array(const filt_rec (&filt)[SQ_MAX_FILTERS])
{
    static const char *names[] = {"type", "param"};
    mxArray *s = make_struct(SQ_MAX_FILTERS, names);
    for (mwSize i = 0; i < SQ_MAX_FILTERS; ++i) {
        mxSetField(s, i, "type", number(filt[i].type));
        mxSetField(s, i, "param", column(filt[i].param));
    }
    return s;
}

} // namespace

mxArray *header_struct(const header640 &h)
{
    static const char *names[] = {
        "stname", "stver", "stendian", "first_name", "last_name", "id", "notes", "sub_info",
        "time", "date", "nchan", "nelech", "nelerefch", "nmagch", "nmagrefch", "nauxch",
        "nparamch", "ndigitch", "nflagch", "data_type", "smpfq", "hw_low_fr", "hw_hig_fr",
        "hw_comb", "sw_hig_tc", "compensation", "ntpdata", "no_segments", "sgmt", "nsmpl",
        "smpl", "nrefchan", "ref_ch", "ntpref", "raw_header_type", "header_type", "conf_file",
        "header_size", "start_reference", "start_data", "rawfile", "multiplexed_data", "isns",
        "ch", "r_center", "u_center", "th_center", "fi_center", "rotation_angle", "cosdir",
        "irefsys", "num_markers", "i_coil", "marker", "best_chi", "cup_vertex_center",
        "cup_fi_center", "cup_rotation_angle", "dist_a1_a2", "dist_inion_nasion", "max_circ",
        "nasion_vertex_inion", "security", "ave_alignement", "itri", "ntpch", "ntppre",
        "navrg", "nover", "nave_filt", "ave_filt", "stdev", "bas_start", "bas_end",
        "source_files", "ichtpl", "ntptpl", "ifitpl", "corlim", "tpl_filt", "dummy",
    };
    static_assert(sizeof names / sizeof names[0] == 81);

    mxArray *s = make_struct(1, names);
    mxSetField(s, 0, "stname", text(h.stname));
    mxSetField(s, 0, "stver", text(h.stver));
    mxSetField(s, 0, "stendian", text(h.stendian));
    mxSetField(s, 0, "first_name", text(h.first_name));
    mxSetField(s, 0, "last_name", text(h.last_name));
    mxSetField(s, 0, "id", text(h.id));
    mxSetField(s, 0, "notes", text(h.notes));
    mxSetField(s, 0, "sub_info", sub_info_struct(h.sub_info));
    mxSetField(s, 0, "time", text(h.time));
    mxSetField(s, 0, "date", text(h.date));
    mxSetField(s, 0, "nchan", number(h.nchan));
    mxSetField(s, 0, "nelech", number(h.nelech));
    mxSetField(s, 0, "nelerefch", number(h.nelerefch));
    mxSetField(s, 0, "nmagch", number(h.nmagch));
    mxSetField(s, 0, "nmagrefch", number(h.nmagrefch));
    mxSetField(s, 0, "nauxch", number(h.nauxch));
    mxSetField(s, 0, "nparamch", number(h.nparamch));
    mxSetField(s, 0, "ndigitch", number(h.ndigitch));
    mxSetField(s, 0, "nflagch", number(h.nflagch));
    mxSetField(s, 0, "data_type", number(h.data_type));
    mxSetField(s, 0, "smpfq", number(h.smpfq));
    mxSetField(s, 0, "hw_low_fr", number(h.hw_low_fr));
    mxSetField(s, 0, "hw_hig_fr", number(h.hw_hig_fr));
    mxSetField(s, 0, "hw_comb", number(h.hw_comb));
    mxSetField(s, 0, "sw_hig_tc", number(h.sw_hig_tc));
    mxSetField(s, 0, "compensation", number(h.compensation));
    mxSetField(s, 0, "ntpdata", number(h.ntpdata));
    mxSetField(s, 0, "no_segments", number(h.no_segments));
    mxSetField(s, 0, "sgmt", sgmt_array(h.sgmt));
    mxSetField(s, 0, "nsmpl", number(h.nsmpl));
    mxSetField(s, 0, "smpl", smpl_array(h.smpl));
    mxSetField(s, 0, "nrefchan", number(h.nrefchan));
    mxSetField(s, 0, "ref_ch", column(h.ref_ch));
    mxSetField(s, 0, "ntpref", number(h.ntpref));
    mxSetField(s, 0, "raw_header_type", number(h.raw_header_type));
    mxSetField(s, 0, "header_type", number(h.header_type));
    mxSetField(s, 0, "conf_file", text(h.conf_file));
    mxSetField(s, 0, "header_size", number(h.header_size));
    mxSetField(s, 0, "start_reference", number(h.start_reference));
    mxSetField(s, 0, "start_data", number(h.start_data));
    mxSetField(s, 0, "rawfile", number(h.rawfile));
    mxSetField(s, 0, "multiplexed_data", number(h.multiplexed_data));
    mxSetField(s, 0, "isns", number(h.isns));
    mxSetField(s, 0, "ch", ch_array(h.ch));
    mxSetField(s, 0, "r_center", comp_struct(h.r_center));
    mxSetField(s, 0, "u_center", comp_struct(h.u_center));
    mxSetField(s, 0, "th_center", number(h.th_center));
    mxSetField(s, 0, "fi_center", number(h.fi_center));
    mxSetField(s, 0, "rotation_angle", number(h.rotation_angle));
    mxSetField(s, 0, "cosdir", cosdir_array(h.cosdir));
    mxSetField(s, 0, "irefsys", number(h.irefsys));
    mxSetField(s, 0, "num_markers", number(h.num_markers));
    mxSetField(s, 0, "i_coil", column(h.i_coil));
    mxSetField(s, 0, "marker", position_array(h.marker, SQ_MAX_MARKERS));
    mxSetField(s, 0, "best_chi", number(h.best_chi));
    mxSetField(s, 0, "cup_vertex_center", number(h.cup_vertex_center));
    mxSetField(s, 0, "cup_fi_center", number(h.cup_fi_center));
    mxSetField(s, 0, "cup_rotation_angle", number(h.cup_rotation_angle));
    mxSetField(s, 0, "dist_a1_a2", number(h.dist_a1_a2));
    mxSetField(s, 0, "dist_inion_nasion", number(h.dist_inion_nasion));
    mxSetField(s, 0, "max_circ", number(h.max_circ));
    mxSetField(s, 0, "nasion_vertex_inion", number(h.nasion_vertex_inion));
    mxSetField(s, 0, "security", number(h.security));
    mxSetField(s, 0, "ave_alignement", number(h.ave_alignement));
    mxSetField(s, 0, "itri", number(h.itri));
    mxSetField(s, 0, "ntpch", number(h.ntpch));
    mxSetField(s, 0, "ntppre", number(h.ntppre));
    mxSetField(s, 0, "navrg", number(h.navrg));
    mxSetField(s, 0, "nover", number(h.nover));
    mxSetField(s, 0, "nave_filt", number(h.nave_filt));
    mxSetField(s, 0, "ave_filt", filter_array(h.ave_filt));
    mxSetField(s, 0, "stdev", number(h.stdev));
    mxSetField(s, 0, "bas_start", number(h.bas_start));
    mxSetField(s, 0, "bas_end", number(h.bas_end));
    mxSetField(s, 0, "source_files", column(h.source_files));
    mxSetField(s, 0, "ichtpl", number(h.ichtpl));
    mxSetField(s, 0, "ntptpl", number(h.ntptpl));
    mxSetField(s, 0, "ifitpl", number(h.ifitpl));
    mxSetField(s, 0, "corlim", number(h.corlim));
    mxSetField(s, 0, "tpl_filt", filter_array(h.tpl_filt));
    mxSetField(s, 0, "dummy", column(h.dummy));
    return s;
}
