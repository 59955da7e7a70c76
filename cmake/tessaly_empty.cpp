// The one source of a subsystem library whose folder has no .cpp file: a library needs at least one.
