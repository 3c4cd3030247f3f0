// The text configuration format: one value per line, "name = value", groups opened by
// "group name" and closed by "end", each line ended by CR LF and indented by two spaces per
// open group. The settings file is written in it. Reading also takes lines ended by LF alone,
// as a text editor on this system writes them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/config.h"

namespace bk {

class TextConfigWriter final : public ConfigWriter {
public:
    explicit TextConfigWriter(Stream& target) : ConfigWriter(target) {}

    void BeginGroup(std::string_view name) override;
    void EndGroup() override;
    void WriteBinary(std::string_view name, const void* bytes, std::size_t count) override;
    void WriteString(std::string_view name, std::string_view text) override;
    void WriteWideString(std::string_view name, std::u16string_view text) override;
    void WriteShortString(std::string_view name, std::string_view text) override;
    void WriteByte(std::string_view name, std::uint8_t value) override;
    void WriteWord(std::string_view name, std::uint16_t value) override;
    void WriteInteger(std::string_view name, std::int32_t value) override;
    void WriteInt64(std::string_view name, std::int64_t value) override;
    void WriteSingle(std::string_view name, float value) override;
    void WriteDouble(std::string_view name, double value) override;
    void WriteExtended(std::string_view name, long double value) override;
    void WriteBoolean(std::string_view name, bool value) override;

    // Spaces written before every line: 0 at first, 2 more for every open group.
    std::int32_t Indent = 0;

private:
    void WriteLine(std::string_view text);
    void WriteValue(std::string_view name, std::string_view valueText);
};

// One group or one value of a parsed text file; groups and values are the same kind of node
// (a name can even be both). Children keep the order in which their names first appeared;
// within one node no two children have names that are equal without regard to ASCII case.
class ConfigNode {
public:
    ConfigNode(ConfigNode* parent, std::string name) : parent_(parent), name_(std::move(name)) {}
    // Frees the subtree without recursion: a file may nest groups as deeply as it has lines.
    ~ConfigNode();
    ConfigNode(const ConfigNode&) = delete;
    ConfigNode& operator=(const ConfigNode&) = delete;

    ConfigNode* Parent() const { return parent_; }
    // The name as it stood in the file, case preserved.
    const std::string& Name() const { return name_; }
    const std::vector<std::unique_ptr<ConfigNode>>& Children() const { return children_; }

    // The child whose name equals `name` when ASCII letters are compared without regard to
    // case (other bytes compare exactly); nullptr when there is none.
    ConfigNode* FindChild(std::string_view name) const;
    // FindChild, adding an empty child at the end when there is none.
    ConfigNode& FindOrAddChild(std::string_view name);

    // The raw text after " = " for a value; empty for a group.
    std::string Value;
    // The line (counted from 1) that last gave the node its value or opened it as a group; 0
    // for a node that no line made.
    std::size_t Line = 0;
    // True once a line opened the node as a group (it may hold no values even so).
    bool IsGroup = false;

private:
    ConfigNode* parent_;
    std::string name_;
    std::vector<std::unique_ptr<ConfigNode>> children_;
    // Children by their name folded to ASCII lower case, so that files with many names load
    // in linear time.
    std::unordered_map<std::string, ConfigNode*> index_;
};

// A line of a text file that could not be read as what it should be.
struct ConfigLineProblem {
    std::size_t Line = 0;  // counted from 1
    std::string Text;      // the line without its indentation
    std::string Reason;    // why, in a few words, and what became of the line
};

// A reader over a tree of nodes built from the whole stream at construction. Reads look the
// name up among the children of the current group and return the default when it is absent.
// The numeric reads live here; the line parser and the decoding of strings and binary values
// belong to the concrete format.
class ConfigTree : public ConfigReader {
public:
    // Makes the child of that name the current group, adding an empty one when the file lacks
    // it, so that reading a missing group yields the defaults.
    void EnterGroup(std::string_view name) override;
    // The caller balances EnterGroup and LeaveGroup; at the top level this does nothing.
    void LeaveGroup() override;
    // Decimal, or hexadecimal after "$", "x", "X", "0x" or "0X", after optional spaces and a
    // sign, cut to the width of the type. A present value that does not convert gives 0.
    std::uint8_t ReadByte(std::string_view name, std::uint8_t defaultValue) override;
    std::uint16_t ReadWord(std::string_view name, std::uint16_t defaultValue) override;
    std::int32_t ReadInteger(std::string_view name, std::int32_t defaultValue) override;
    std::int64_t ReadInt64(std::string_view name, std::int64_t defaultValue) override;
    // A present value that does not convert gives the default.
    float ReadSingle(std::string_view name, float defaultValue) override;
    double ReadDouble(std::string_view name, double defaultValue) override;
    long double ReadExtended(std::string_view name, long double defaultValue) override;
    // As ReadInteger, true when not zero: a present value that does not convert gives false.
    bool ReadBoolean(std::string_view name, bool defaultValue) override;

    // Reads the rest of the stream, splits it into lines at LF, each without the CR before
    // its LF (a lone CR stays in its line), and passes every line to ParseLine, starting and
    // ending at the root.
    virtual void Load();
    // Applies one line to the tree; the tree itself understands no lines.
    virtual void ParseLine(const std::string& line);

    ConfigNode& Root() { return root_; }

    // The lines that could not be read so far, each once, in the order they were found: lines
    // that are neither a value nor a group's start or end, and values that a numeric read
    // could not convert.
    const std::vector<ConfigLineProblem>& LineProblems() const { return lineProblems_; }
    // Records the line of the current group's child `name` as a problem (nothing when the
    // child is absent or its line is recorded already).
    void ReportLine(std::string_view name, std::string_view reason);
    // Records a problem for `node`'s line.
    void ReportNode(const ConfigNode& node, std::string_view reason);
    // The group that reads act on; nullptr only after an "end" that closed no group, until
    // the end of loading.
    ConfigNode* Current() { return current_; }

protected:
    // Descendants run Load from their own constructor, once their ParseLine can be reached.
    explicit ConfigTree(Stream& source) : ConfigReader(source), root_(nullptr, std::string()) {}

    // The value text of the child `name` of the current group, nullptr when absent.
    const std::string* FindValue(std::string_view name) const;
    // After a numeric read of a present value: one that did not convert is recorded as a
    // problem of its line, with what the read gave instead.
    void NoteConversion(std::string_view name, bool converted, std::string_view outcome);
    // Records a problem for the line that ParseLine is given now.
    void ReportCurrentLine(std::string_view text, std::string_view reason);
    // The number of the line that ParseLine is given now (counted from 1).
    std::size_t LineNumber() const { return lineNumber_; }

    ConfigNode* current_ = &root_;

private:
    ConfigNode root_;
    std::size_t lineNumber_ = 0;
    std::vector<ConfigLineProblem> lineProblems_;
    std::unordered_set<std::size_t> reportedLines_;
};

// What a text reader does with an "end" that closes no group when more lines follow it.
enum class StrayEnd {
    Fails,    // throws ConfigError: the file's groups cannot be trusted
    Skipped,  // records the line as a problem and reads on at the top level
};

class TextConfigReader final : public ConfigTree {
public:
    // Parses the whole stream; an "end" that closes no group and has more lines after it is
    // handled as `strayEnd` says.
    explicit TextConfigReader(Stream& source, StrayEnd strayEnd = StrayEnd::Fails);

    void ParseLine(const std::string& line) override;

    // Hexadecimal digit pairs. A present value fills min(count, decoded bytes) of the buffer and
    // leaves the rest as it was; an absent one zero-fills all `count` bytes. Decoding stops at
    // the first pair that is not two hexadecimal digits.
    void ReadBinary(std::string_view name, void* buffer, std::size_t count) override;
    // Drops the first and the last character of the value (the quotes), then undoes the
    // escapes of the writer.
    std::string ReadString(std::string_view name, std::string_view defaultValue) override;
    // ReadString, converted from Windows-1252, which is how the writer stores wide strings.
    std::u16string ReadWideString(std::string_view name, std::u16string_view defaultValue) override;
    std::string ReadShortString(std::string_view name, std::string_view defaultValue) override;

private:
    StrayEnd strayEnd_;
};

}  // namespace bk
