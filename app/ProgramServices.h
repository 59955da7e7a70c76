#pragma once

/** Installs, once, every factory and installer the libraries below the program expose, so that the
    layers, canvas and toolkit reach the program's real implementations. Run before initialise.
    Built into the program and the whole-window tests, not into the application library. */
void installProgramServices();

/** Takes them all out again, newest first (also run at exit). */
void uninstallProgramServices();
