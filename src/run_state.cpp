// The state of one run, and its renewal.
#include "run_state.h"

#include <new>

run_state run;

#ifdef PAXDOC_FAST_PATH_SWITCH
fast_path_choice fast_paths = all_fast_paths(true);
#endif

void renew_run_state()
{
    run.~run_state();
    new (&run) run_state();
}
