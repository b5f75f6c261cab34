// Recordings with trigger codes, trial and segment tables and electrode
// positions, in every format, for the FieldTrip event reader's script.
#pragma once

#include <string>

// Writes ev_native.raw, ev_legacy.raw, ev_runfile.run, ev_atb.dat,
// ev_bmdsys.dat and ev_dm10.dat into `data`: 200 time points each, whose
// trigger channel holds the codes of trigger_code() and 0 elsewhere; and
// ev_long.raw, whose codes change where the event reader's blocks meet.
void write_event_recordings(const std::string &data);

// The code of the trigger channels at time point t (from 0): 1 over 0 to 4,
// 5 over 20 to 29, 3 at 60, 12 over 100 to 139, 7 over 140 to 149, 9 at 199.
int trigger_code(long long t);
