// The INI files both INI seed writers start from: browser.ini as the tests
// write it, a file made by the library's own edit mode, and the shapes the
// INI tests look at (line ends, comments, repeated sections, long lines),
// with the hostile ones apart.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/rk_ini.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace fuzz {

inline std::vector<std::pair<std::string, std::string>> ini_seed_files()
{
    fixtures::TempDir dir;
    std::vector<std::pair<std::string, std::string>> files;

    fixtures::write_browser_ini(dir.path(), "/srv/meg/cal/",
                                "data_root   =   /srv/meg/data/   # processed data\nraw_data=/srv/meg/raw\n");
    const std::string browser = fixtures::read_file(dir.file("browser.ini"));
    files.emplace_back("browser.ini", browser);

    std::string crlf;
    for (char c : browser) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    files.emplace_back("crlf.ini", crlf);

    const std::string edited = dir.file("edited.ini");
    if (iniFileStruct *ini = rk_iniOpen(edited.c_str(), iniEditInPlace)) {
        int32_t i = -17;
        double d = 1.23456;
        float f = 0.5f;
        unsigned char b = 1;
        rk_iniWriteValue(ini, "paths", "cal_data", iniString, "/srv/meg/cal");
        rk_iniWriteValue(ini, "numbers", "count", iniInt, &i);
        rk_iniWriteValue(ini, "numbers", "gain", iniDouble, &d);
        rk_iniWriteValue(ini, "numbers", "ratio", iniFloat, &f);
        rk_iniWriteValue(ini, "numbers", "on", iniBool, &b);
        rk_iniClose(ini);
    }
    files.emplace_back("edited.ini", fixtures::read_file(edited));

    files.emplace_back("shapes.ini", "# site\nk=before any section\n[paths]\n  cal_data = indented\n"
                                     "[paths] # not a header\n[ a b ]\nn=42abc\nx=0x1F\nb=2\ne=1e3\n"
                                     "[paths]\ncal_data=/second/section\nab=\nlast=no line feed");
    files.emplace_back("long.ini", "[a]\n" + std::string(700, 'c') + "\nk=1\n" + std::string(255, 'd') +
                                       "\n[paths]\ncal_data=" + std::string(300, 'p') + "\n");

    // A table with one slot left, NUL bytes inside lines.
    std::string full;
    for (int i = 0; i < RK_INI_MAX_LINES - 2; ++i)
        full += "; filler\n";
    files.emplace_back("one_slot_left.ini", full + "[paths]\n");
    files.emplace_back("nul.ini", std::string("[paths]\0junk\n[paths]\ncal_data=/a\0b\nx\0=1\n", 36));
    return files;
}

// Hostile shapes, for the hostile inputs rather than the corpus, where their
// size would slow every mutation: more lines than an edit table holds, a
// line of 100,000 characters, no line feeds at all.
inline std::vector<std::pair<std::string, std::string>> ini_hostile_files()
{
    std::vector<std::pair<std::string, std::string>> files;
    std::string many = "[paths]\n";
    for (int i = 0; i < 20000; ++i)
        many += "key" + std::to_string(i) + "=value\n";
    files.emplace_back("lines20000.ini", many + "cal_data=/at/the/end\n");
    files.emplace_back("line100k.ini", "[paths]\ncal_data=" + std::string(100000, 'x') + "\nraw_data=/r\n");
    files.emplace_back("no_line_feeds.ini", "[paths]\rcal_data=/x\r" + std::string(100000, 'y'));
    return files;
}

}  // namespace fuzz
