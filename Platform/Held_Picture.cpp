/*
 * Writes a held picture to an anonymous memory file as four ints (width, height, bits, pitch)
 * followed by its rows, and reads it back the same way. The reader checks the shape against fixed
 * limits before sizing its buffer from it.
 */
#include "Held_Picture.h"

#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

namespace {

// A transfer counts only when it moved every byte asked for, so a short transfer and the -1 of a
// failure both count as failing.
bool Whole(ssize_t done, size_t wanted) { return done >= 0 && size_t(done) == wanted; }

}

int Picture_To_Memory_File(const Held_Picture& picture) {
    const int descriptor = ::memfd_create("zizo-picture", 0);
    if (descriptor < 0)
        return -1;
    const int shape[4] = {picture.width, picture.height, picture.bits, picture.pitch};
    if (!Whole(::write(descriptor, shape, sizeof shape), sizeof shape) ||
        !Whole(::write(descriptor, picture.bytes.data(), picture.bytes.size()), picture.bytes.size())) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::optional<Held_Picture> Picture_From_Memory_File(int descriptor) {
    int shape[4];
    // Writing left the offset past the data, so the reader rewinds before taking the header.
    if (::lseek(descriptor, 0, SEEK_SET) != 0 || !Whole(::read(descriptor, shape, sizeof shape), sizeof shape))
        return std::nullopt;
    Held_Picture picture{shape[0], shape[1], shape[2], shape[3], {}};
    // These checks come before the resize, so a corrupt header can ask for at most 4096 rows of
    // 4*4096+64 bytes.
    const bool sane = picture.width > 0 && picture.width <= 4096 && picture.height > 0 && picture.height <= 4096 &&
                      (picture.bits == 16 || picture.bits == 32) && picture.pitch >= picture.width * picture.bits / 8 &&
                      picture.pitch <= 4 * 4096 + 64;
    if (!sane)
        return std::nullopt;
    picture.bytes.resize(size_t(picture.pitch) * size_t(picture.height));
    if (!Whole(::read(descriptor, picture.bytes.data(), picture.bytes.size()), picture.bytes.size()))
        return std::nullopt;
    return picture;
}

}
