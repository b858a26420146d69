/*
 * Turns the bytes of an FBX file into a tree of FbxNode. ParseFbx looks at the leading magic and
 * passes the bytes to BinaryReader, which walks length-prefixed records, or to TextReader, which
 * parses tokens with one token of lookahead. Both recurse once per nesting level under the same
 * depth limit and store values through Keep. Any malformed piece makes the whole parse answer
 * false.
 */
#include "host/import/fbx_nodes.h"

#include <algorithm>
#include <cstring>
#include <glib.h>

namespace host {
namespace {

// Bounds the recursion, so a file cannot exhaust the stack by nesting. The top level is depth 0.
constexpr int kMaxDepth = 64;
// Values kept per node: properties have a handful, arrays (ASCII's a:
// lists) millions that nothing here reads.
constexpr std::size_t kMaxValues = 16;

// Values past the limit are dropped without an error; the readers have already moved past them, so
// parsing goes on in step.
void Keep(FbxValue value, FbxNode* node) {
    if (node->values.size() < kMaxValues)
        node->values.push_back(std::move(value));
}

// The binary form: little-endian records of (end offset, value count,
// value bytes, name), the values, then the children up to a record of
// zeros; the three numbers are 64 bits wide from version 7500 on.
class BinaryReader {
public:
    BinaryReader(std::string_view bytes, bool wide) : bytes_(bytes), wide_(wide) {}

    // Reads sibling records from `*pos` up to `end`, both offsets from the start of the file. It
    // finishes at `end` or at a closing record, so at the top level whatever follows that record
    // is not read.
    bool Records(std::size_t* pos, std::size_t end, int depth, std::vector<FbxNode>* out) const {
        if (depth > kMaxDepth)
            return false;
        while (*pos < end) {
            uint64_t recordEnd = 0, count = 0, valueBytes = 0;
            uint8_t nameLength = 0;
            if (!Size(pos, &recordEnd) || !Size(pos, &count) || !Size(pos, &valueBytes) ||
                !Get(pos, &nameLength))
                return false;
            // Tested after the name length is read, so the position is already past the closing
            // record: 13 bytes in the narrow form, 25 in the wide one.
            if (recordEnd == 0)
                return true; // the list's closing record
            FbxNode node;
            // The record must end inside its parent and not before its own name. That order also
            // keeps the subtraction from wrapping, and it means each turn of the loop moves
            // forward.
            if (recordEnd > end || !Text(pos, nameLength, &node.name) || *pos > recordEnd ||
                valueBytes > recordEnd - *pos)
                return false;
            const std::size_t valuesEnd = *pos + std::size_t(valueBytes);
            // The count comes from the file unchecked, but each value takes at least its type
            // byte, so an excessive one soon fails at valuesEnd.
            for (uint64_t i = 0; i < count; ++i)
                if (!Value(pos, valuesEnd, &node) || *pos > valuesEnd)
                    return false;
            *pos = valuesEnd;
            // Bytes left between the values and the record's end are its children; a leaf has
            // none.
            if (*pos < recordEnd && !Records(pos, recordEnd, depth + 1, &node.children))
                return false;
            *pos = recordEnd;
            out->push_back(std::move(node));
        }
        return true;
    }

private:
    // Copies with memcpy because values lie at any alignment. On failure the position does not
    // move.
    template <typename T> bool Get(std::size_t* pos, T* v) const {
        if (*pos > bytes_.size() || bytes_.size() - *pos < sizeof(T))
            return false;
        std::memcpy(v, bytes_.data() + *pos, sizeof(T));
        *pos += sizeof(T);
        return true;
    }
    bool Size(std::size_t* pos, uint64_t* v) const {
        uint32_t narrow = 0;
        if (wide_)
            return Get(pos, v);
        if (!Get(pos, &narrow))
            return false;
        *v = narrow;
        return true;
    }
    bool Text(std::size_t* pos, uint64_t length, std::string* text) const {
        if (*pos > bytes_.size() || bytes_.size() - *pos < length)
            return false;
        text->assign(bytes_, *pos, std::size_t(length));
        *pos += std::size_t(length);
        return true;
    }
    // Fills both readings: a 'D' of 2.75 gives number 2.75 and integer 2, while an 'L' id too
    // large for a double stays exact in integer.
    template <typename T> bool Number(std::size_t* pos, FbxNode* node) const {
        T v{};
        if (!Get(pos, &v))
            return false;
        FbxValue value;
        value.number = double(v);
        value.integer = int64_t(v);
        Keep(value, node);
        return true;
    }
    bool Value(std::size_t* pos, std::size_t end, FbxNode* node) const {
        char type = 0;
        if (!Get(pos, &type))
            return false;
        switch (type) {
        case 'C':
            return Number<uint8_t>(pos, node);
        case 'Y':
            return Number<int16_t>(pos, node);
        case 'I':
            return Number<int32_t>(pos, node);
        case 'L':
            return Number<int64_t>(pos, node);
        case 'F':
            return Number<float>(pos, node);
        case 'D':
            return Number<double>(pos, node);
        case 'S':
        case 'R': {
            uint32_t length = 0;
            FbxValue value;
            value.isString = true;
            if (!Get(pos, &length) || !Text(pos, length, &value.text))
                return false;
            // An 'R' value is stepped over but not kept, so it takes no index in `values`.
            if (type == 'S')
                Keep(value, node);
            return true;
        }
        case 'f':
        case 'i':
        case 'd':
        case 'l':
        case 'b': {
            uint32_t length = 0, encoding = 0, stored = 0;
            if (!Get(pos, &length) || !Get(pos, &encoding) || !Get(pos, &stored))
                return false;
            const uint64_t size = type == 'b' ? 1 : type == 'd' || type == 'l' ? 8 : 4;
            // An encoded array occupies its stored byte count, a plain one its elements: three 'd'
            // values take 24 bytes. The 64-bit product cannot overflow.
            const uint64_t skip = encoding != 0 ? stored : uint64_t(length) * size;
            // The three fields just read may already have passed `end`; the min makes the room
            // left zero then, instead of a wrapped large number.
            if (skip > end - std::min(*pos, end))
                return false;
            *pos += std::size_t(skip);
            return true;
        }
        // The length of an unknown type cannot be told, so there is no way to step over it.
        default:
            return false;
        }
    }

    std::string_view bytes_;
    bool wide_;
};

// The ASCII form: `Name: value, value... { children }`, strings in double
// quotes, comments from ';' to the line's end.
class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    // A closing brace ends a list of children and the end of the text ends the top level; either
    // one in the other's place is an error.
    bool Nodes(bool inBraces, int depth, std::vector<FbxNode>* out) {
        if (depth > kMaxDepth)
            return false;
        while (true) {
            const Token t = Take();
            if (t.kind == kEnd)
                return !inBraces;
            if (t.kind == kClose)
                return inBraces;
            if (t.kind != kKey)
                return false;
            FbxNode node;
            node.name = t.text;
            // Commas are skipped, not required. `Vertices: *3 { a: 1,2,3 }` gives a node with the
            // single value "*3" and a child "a" with three values. Any other token stays peeked
            // for the code below or the next turn.
            for (Token v = Peek(); v.kind == kString || v.kind == kWord || v.kind == kComma;
                 v = Peek()) {
                Take();
                if (v.kind != kComma)
                    Keep(ValueOf(v), &node);
            }
            if (Peek().kind == kOpen) {
                Take();
                if (!Nodes(true, depth + 1, &node.children))
                    return false;
            }
            out->push_back(std::move(node));
        }
    }

private:
    enum Kind { kEnd, kOpen, kClose, kComma, kString, kWord, kKey, kBad };
    struct Token {
        Kind kind = kEnd;
        std::string text;
    };

    // A bare word keeps its text beside both numeric readings. The integer is parsed on its own,
    // not cast from the double, so that large object ids stay exact.
    static FbxValue ValueOf(const Token& t) {
        FbxValue value;
        value.isString = t.kind == kString;
        value.text = t.text;
        if (!value.isString) {
            value.number = g_ascii_strtod(t.text.c_str(), nullptr);
            value.integer = g_ascii_strtoll(t.text.c_str(), nullptr, 10);
        }
        return value;
    }

    // The reference is to next_, which the first Peek after a Take overwrites, so callers that go
    // on reading copy the token.
    const Token& Peek() {
        if (!peeked_) {
            next_ = Read();
            peeked_ = true;
        }
        return next_;
    }
    Token Take() {
        Peek();
        peeked_ = false;
        return next_;
    }

    Token Read() {
        // Loops because comments and white space can follow each other in any order.
        while (pos_ < text_.size()) {
            if (text_[pos_] == ';')
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            else if (g_ascii_isspace(text_[pos_]))
                ++pos_;
            else
                break;
        }
        Token t;
        if (pos_ >= text_.size())
            return t;
        const char c = text_[pos_];
        if (c == '{' || c == '}' || c == ',') {
            ++pos_;
            t.kind = c == '{' ? kOpen : c == '}' ? kClose : kComma;
            return t;
        }
        if (c == '"') {
            // The next quote ends the string, as no escapes are known. An unclosed string gives
            // kBad, which no caller accepts, so the parse stops there.
            const std::size_t close = text_.find('"', pos_ + 1);
            if (close == std::string::npos) {
                t.kind = kBad;
                return t;
            }
            t.kind = kString;
            t.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
            return t;
        }
        const std::size_t start = pos_;
        // A zero byte ends a word too, because strchr also finds the terminator of its list.
        while (pos_ < text_.size() && !g_ascii_isspace(text_[pos_]) &&
               std::strchr("{},:;\"", text_[pos_]) == nullptr)
            ++pos_;
        t.text = std::string(text_.substr(start, pos_ - start));
        t.kind = kWord;
        // A colon directly after the word makes it a node's name, which is how the value loop
        // notices that the next node has begun.
        if (pos_ < text_.size() && text_[pos_] == ':') {
            ++pos_;
            t.kind = kKey;
        } else if (pos_ == start) {
            t.kind = kBad; // a ':' of no name
        }
        return t;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool peeked_ = false;
    Token next_;
};

} // namespace

// The pointer leads into `children`, so it lasts only while that vector is unchanged.
const FbxNode* FbxNode::Child(const char* wanted) const {
    for (const FbxNode& child : children)
        if (child.name == wanted)
            return &child;
    return nullptr;
}

// Nodes read before an error stay in `root`, so the result has to be checked before the tree is
// used.
bool ParseFbx(std::string_view bytes, FbxNode* root) {
    static const char kMagic[] = "Kaydara FBX Binary  "; // and its zero
    constexpr std::size_t kHeader = 27;                  // magic, 0x1a 0x00, version
    // sizeof counts the closing zero, so 21 bytes must match. A shorter input compares unequal and
    // is tried as text.
    if (bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return TextReader(bytes).Nodes(false, 0, &root->children);
    if (bytes.size() < kHeader)
        return false;
    uint32_t version = 0;
    // The version follows the 21 bytes of magic and two more, hence offset 23.
    std::memcpy(&version, bytes.data() + 23, 4);
    std::size_t pos = kHeader;
    return BinaryReader(bytes, version >= 7500).Records(&pos, bytes.size(), 0, &root->children);
}

} // namespace host
