// Seeds of fuzz_atb_header: ATB-BIOMAGDATA recordings.
#include "fuzz/biomagdata_seeds.h"

int main(int argc, char **argv) { return fuzz::write_biomagdata_seeds(fixtures::BiomagDataFormat::atb, argc, argv); }
