// The state of one run, and its renewal.
#include "run_state.h"

#include <new>

run_state run;

#ifdef PAXDOC_PLAIN_PATH
fast_path_choice fast_paths = all_fast_paths(false);
#else
fast_path_choice fast_paths = all_fast_paths(true);
#endif

fast_path_choice all_fast_paths(bool on)
{
    return {on, on, on, on, on};
}

void renew_run_state()
{
    run.~run_state();
    new (&run) run_state();
}
