// The state of one run, and its renewal.
#include "run_state.h"

#include <new>

run_state run;

void renew_run_state()
{
    run.~run_state();
    new (&run) run_state();
}
