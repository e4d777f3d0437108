#pragma once

#include <QtGlobal>

#include <vector>

namespace ks {

class RangedFile;

// Where the tags of a ranged file keep pictures and padding, as far as the bytes fetched so far
// show: the bodies of ID3v2 picture frames (at the start of the file), of FLAC picture and padding
// blocks, and of the cover item of an MP4 tag. A read of the tags without pictures needs none of
// these bytes: filled in, they read as a picture without data, and are never fetched.
class PictureSpans {
public:
    struct Span {
        qint64 start = 0;
        qint64 end = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    // The spans found, in file order. Spans shorter than a few kilobytes are left out: fetching
    // them costs less than another request.
    static std::vector<Span> of(const RangedFile& file);
    // Fills the missing bytes of every span with zeros. Stops short of a total of 16 MiB, which a
    // tag that claims more than it can hold would pass.
    static void fillIn(RangedFile& file);
};

} // namespace ks
