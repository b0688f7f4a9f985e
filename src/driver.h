// The driver: the command line and the run as its steps (the options, the
// source opened, the body converted, the output written), and the thread
// the conversion runs on.
#ifndef PAXDOC_DRIVER_H
#define PAXDOC_DRIVER_H

// Runs the converter as the command line asks; returns the exit status.
int paxdoc_main(int argc, char **argv);

// Makes SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ end a run with the
// status 128 + the signal's number, leaving no file of ours behind; for the
// program itself, not for a host that runs conversions in process.
void stop_cleanly_on_signals();

// Gives every subsystem the state a run starts with.
void reset_run_state();

#endif
