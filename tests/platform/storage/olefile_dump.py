# Lists a compound file as olefile (an independent reader) sees it, in strict mode:
# one line per storage or stream, "d <path>" or "f <path> <size> <crc32>", paths joined
# with '/' (UTF-8), sorted. Exit status 1 when olefile refuses the file.
import sys
import zlib

import olefile


def main(path):
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as e:  # noqa: BLE001 - any refusal is reported the same way
        print("refused: %s" % e)
        return 1
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append("d " + name)
        else:
            data = ole.openstream(entry).read()
            if len(data) != ole.get_size(entry):
                print("short stream: " + name)
                return 1
            lines.append("f %s %d %08x" % (name, len(data), zlib.crc32(data) & 0xFFFFFFFF))
    ole.close()
    for line in sorted(lines):
        sys.stdout.buffer.write(line.encode("utf-8") + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
