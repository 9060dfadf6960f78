// The publishing tool's program: its one application object and the entry.
#include "publisher/PubrelayApp.h"

CPubrelayApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
