// The converter's program: its one application object and the entry.
#include "converter/ZvdConvertApp.h"

conv::CZvdConvertApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
