#pragma once
// The configuration file "VEMO.cfg" with the three working directories.
void readconfig();
