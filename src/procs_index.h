// The index procedure: \index and its kin as the writer's index markers.
#ifndef PAXDOC_PROCS_INDEX_H
#define PAXDOC_PROCS_INDEX_H

unsigned IndexProc(const char *arg);
// The text of an index entry, or of a caption copied as it stands, as
// literal text.
void read_index_entry();

#endif
