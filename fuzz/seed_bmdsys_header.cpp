// Seeds of fuzz_bmdsys_header: BMDSYS-Apollo55 recordings.
#include "fuzz/biomagdata_seeds.h"

int main(int argc, char **argv) { return fuzz::write_biomagdata_seeds(fixtures::BiomagDataFormat::bmdsys, argc, argv); }
