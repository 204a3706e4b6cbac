#include "platform/dbf/dbf_redo.h"

#include "platform/dbf/dbf_bytes.h"

namespace kelro {

std::vector<uint8_t> EncodeDbfChangeMark(const TDbfChangeMark& mark, uint8_t byte15)
{
    std::vector<uint8_t> b;
    b.push_back(!mark.Unfinished ? 0 : mark.Carried ? 2 : 1);
    b.push_back(byte15);
    dbfbytes::PutLE(b, mark.Stamp, 8);
    dbfbytes::PutLE(b, mark.First, 4);
    return b;
}

} // namespace kelro
