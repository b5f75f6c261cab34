// The DM1.0 reader finds each per-channel key as a plain search of its
// section would, also in sections written to mislead it, and in one pass
// over the section however many channels it counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "header/sq_ifn_reader.h"
#include "tests/fixtures/ifn_writer.h"
#include "tests/header/header_read.h"

namespace {

using header_tests::contains;
using header_tests::Read;

Read read_bytes(const std::string &bytes) { return header_tests::read_bytes(bytes, sq_read_ifn_header640); }

std::string missing(const std::string &token)
{
    return "\nERROR in sq_parse_runfile. Token " + token + " not found in header";
}

TEST(HostileDm10, ChannelKeysAreFoundAsAPlainSearchFindsThem)
{
    fixtures::IfnRecording rec;
    rec.channels.resize(13);
    for (fixtures::IfnChannel &c : rec.channels)
        c.type = "AUX";
    for (int i = 0; i < 13; ++i)
        rec.omit.push_back("Label" + std::to_string(i) + "=");
    std::string text = fixtures::ifn_header_text(rec);
    const std::string section = "[AcquiredChannels]\n";
    text.insert(text.find(section) + section.size(),
                "Label01=leading_zero\n"  // no channel's key
                "Label112=hundred\n"      // holds neither Label12= nor Label2=
                "XLabel3=three\n"         // the key may follow other characters
                "Label12=twelve Label12=again\n"
                "Label5 =spaced\n"  // a blank before "=" is another key
                "=Label6=six\n"
                "Label7==seven\n"
                "Label0=zero\n"
                "mV_to_Unit4=2.5\n");  // holds Unit4= before the unit's own line
    Read r = read_bytes(text);
    struct Label {
        int channel;
        const char *label;
    };
    for (const Label &l :
         {Label{0, "zero"}, Label{3, "three"}, Label{6, "six"}, Label{7, "=seven"}, Label{12, "twelve"}})
        EXPECT_STREQ(r.h->ch[l.channel].label, l.label) << l.channel;
    for (int channel : {1, 2, 5, 8})
        EXPECT_TRUE(contains(r.err, missing("Label" + std::to_string(channel) + "="))) << channel;
    EXPECT_FALSE(contains(r.err, missing("Label3=")));
    EXPECT_STREQ(r.h->ch[4].unit, "2.5");
    EXPECT_EQ(r.h->nchan, 13);
}

TEST(HostileDm10, ManyChannelsWithoutTheirKeysAreReadInOnePass)
{
    // 640 channels counted, none described, behind 1 MB of other lines: each
    // of the 3200 keys is reported missing. A search of the section per key
    // took seconds here.
    fixtures::IfnRecording rec;
    rec.counts.aux = 640;
    std::string text = fixtures::ifn_header_text(rec);
    std::string filler;
    while (filler.size() < 1000000)
        filler += std::string(60, 'x') + "\n";
    const std::string section = "[AcquiredChannels]\n";
    text.insert(text.find(section) + section.size(), filler);
    Read r = read_bytes(text);
    EXPECT_EQ(r.h->nchan, 640);
    EXPECT_TRUE(contains(r.err, missing("Label639=")));
    EXPECT_TRUE(contains(r.err, missing("AmpSecond639=")));
}

}  // namespace
