// Placeholder source for a subsystem whose first code has not landed yet.
