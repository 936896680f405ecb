// Stands in for a subsystem folder whose sources have not been written yet.
