#pragma once

#include <cstdint>

#include <minizip/ioapi.h>

namespace prt {

class CDataStream;

// The zip writer's view of an archive's data stream: a file that lives in the stream's buffer.
// Every archive has one of its own, and the zip writer reaches it through the file functions'
// opaque slot, so that archives never share their bytes.
struct MemoryFile {
    CDataStream* stream = nullptr; // grown in place when a write needs more room; none: fixed
    unsigned char* base = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t size = 0;     // end of the data written so far
    std::uint32_t position = 0; // current read and write offset
};

// The capacity to commit so that the data can reach end: end rounded up to the next step of
// 16 MiB, so that growing costs few calls and leaves little committed but unused. 0 when no
// 32-bit capacity would do.
std::uint32_t grownCapacity(std::uint64_t end);

// Grows the file's data stream in place so that the memory file can hold data up to end, and
// gives the memory file the new capacity. False, changing nothing, when the room cannot be had.
[[nodiscard]] bool growMemoryFile(MemoryFile& file, std::uint64_t end);

// The memory file's functions, with file as the one they open (whatever name the zip writer passes).
void fillMemoryFileFuncs(zlib_filefunc_def* table, MemoryFile& file);

// Opens the memory file that opaque points to, over its stream's buffer when it has a stream and
// over the base and capacity it holds otherwise; null when there is no file or no buffer.
voidpf ZCALLBACK memOpen(voidpf opaque, const char* name, int mode);
uLong ZCALLBACK memRead(voidpf opaque, voidpf file, void* buf, uLong n);
uLong ZCALLBACK memWrite(voidpf opaque, voidpf file, const void* buf, uLong n);
long ZCALLBACK memTell(voidpf opaque, voidpf file);
long ZCALLBACK memSeek(voidpf opaque, voidpf file, uLong offset, int origin);
int ZCALLBACK memClose(voidpf opaque, voidpf file);
int ZCALLBACK memTestError(voidpf opaque, voidpf file);

} // namespace prt
