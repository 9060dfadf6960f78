// Test support: a small assembler for action blocks of the SWF 4 to 8 action model.
// One action a line, by its lower-case name; "name:" marks a label.
//   push "text", 12, 1.5, f:1.5, true, null, undefined, r:1, c:0
//   jump L / if L, gotoframe 3, gotolabel "x", geturl "u" "t", settarget "a", storeregister 1,
//   waitforframe 5 1, waitforframe2 1, gotoframe2 1 [bias],
//   geturl2 flags (0x80 load variables, 0x40 load into a target, 1 GET, 2 POST),
//   constantpool "a" "b", bytes 96 01 00 (raw),
//   function name a b ... end
//   function2 name registers flags [r:1 a] [r:0 b] ... end   (registers 0: by name)
//   with ... endwith
//   try e|r:1 ... catch ... finally ... endtry   (catch and finally optional)
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace swftest {

class ActionAssembler {
public:
    // The block's bytes, with the closing zero unless told otherwise.
    static std::vector<uint8_t> Assemble(const std::string& source, bool close = true)
    {
        ActionAssembler a;
        std::istringstream in(source);
        std::string line;
        while (std::getline(in, line)) {
            size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos) continue;
            line = line.substr(start);
            if (line.compare(0, 2, "//") == 0) continue;
            a.lines_.push_back(line);
        }
        size_t i = 0;
        std::vector<uint8_t> out = a.Block(i, {});
        if (i != a.lines_.size()) throw std::runtime_error("unexpected " + a.lines_[i]);
        if (close) out.push_back(0);
        return out;
    }

private:
    std::vector<std::string> lines_;

    struct Fixup {
        size_t at;       // where the offset goes
        size_t from;     // the end of the jump action
        std::string label;
    };

    static std::vector<std::string> Tokens(const std::string& line)
    {
        std::vector<std::string> out;
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t' || c == ',') {
                ++i;
                continue;
            }
            if (c == '"') {
                std::string s = "\"";
                ++i;
                while (i < line.size() && line[i] != '"') {
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        char e = line[++i];
                        s += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    } else {
                        s += line[i];
                    }
                    ++i;
                }
                ++i;
                out.push_back(s);
                continue;
            }
            size_t j = line.find_first_of(" \t,", i);
            if (j == std::string::npos) j = line.size();
            out.push_back(line.substr(i, j - i));
            i = j;
        }
        return out;
    }

    static void U16(std::vector<uint8_t>& v, unsigned x)
    {
        v.push_back(static_cast<uint8_t>(x & 0xFF));
        v.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
    }
    static void U32(std::vector<uint8_t>& v, uint32_t x)
    {
        U16(v, x & 0xFFFF);
        U16(v, x >> 16);
    }
    static void Str(std::vector<uint8_t>& v, const std::string& quoted)
    {
        std::string s = !quoted.empty() && quoted[0] == '"' ? quoted.substr(1) : quoted;
        v.insert(v.end(), s.begin(), s.end());
        v.push_back(0);
    }
    static void Action(std::vector<uint8_t>& out, uint8_t code, const std::vector<uint8_t>& data)
    {
        out.push_back(code);
        if (code >= 0x80) {
            U16(out, static_cast<unsigned>(data.size()));
            out.insert(out.end(), data.begin(), data.end());
        }
    }

    static std::vector<uint8_t> PushData(const std::vector<std::string>& t)
    {
        std::vector<uint8_t> d;
        for (size_t k = 1; k < t.size(); ++k) {
            const std::string& v = t[k];
            if (v[0] == '"') {
                d.push_back(0);
                Str(d, v);
            } else if (v == "null") {
                d.push_back(2);
            } else if (v == "undefined") {
                d.push_back(3);
            } else if (v == "true" || v == "false") {
                d.push_back(5);
                d.push_back(v == "true" ? 1 : 0);
            } else if (v.compare(0, 2, "r:") == 0) {
                d.push_back(4);
                d.push_back(static_cast<uint8_t>(std::stoi(v.substr(2))));
            } else if (v.compare(0, 2, "c:") == 0) {
                int i = std::stoi(v.substr(2));
                d.push_back(i < 256 ? 8 : 9);
                if (i < 256) {
                    d.push_back(static_cast<uint8_t>(i));
                } else {
                    U16(d, static_cast<unsigned>(i));
                }
            } else if (v.compare(0, 2, "f:") == 0) {
                float f = std::stof(v.substr(2));
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                d.push_back(1);
                U32(d, bits);
            } else if (v.find_first_of(".eEnN") != std::string::npos) {
                double x = std::stod(v);
                uint64_t bits;
                std::memcpy(&bits, &x, 8);
                d.push_back(6);
                U32(d, static_cast<uint32_t>(bits >> 32));
                U32(d, static_cast<uint32_t>(bits));
            } else {
                d.push_back(7);
                U32(d, static_cast<uint32_t>(std::stol(v)));
            }
        }
        return d;
    }

    // Lines up to one of the terminators (left unread).
    std::vector<uint8_t> Block(size_t& i, const std::vector<std::string>& until)
    {
        static const std::map<std::string, uint8_t> simple = {
            {"end0", 0x00}, {"nextframe", 0x04}, {"prevframe", 0x05}, {"play", 0x06}, {"stop", 0x07},
            {"togglequality", 0x08}, {"stopsounds", 0x09}, {"add", 0x0A}, {"subtract", 0x0B}, {"multiply", 0x0C},
            {"divide", 0x0D}, {"equals", 0x0E}, {"less", 0x0F}, {"and", 0x10}, {"or", 0x11}, {"not", 0x12},
            {"stringequals", 0x13}, {"stringlength", 0x14}, {"stringextract", 0x15}, {"pop", 0x17},
            {"tointeger", 0x18}, {"getvariable", 0x1C}, {"setvariable", 0x1D}, {"settarget2", 0x20},
            {"stringadd", 0x21}, {"getproperty", 0x22}, {"setproperty", 0x23}, {"clonesprite", 0x24},
            {"removesprite", 0x25}, {"trace", 0x26}, {"startdrag", 0x27}, {"enddrag", 0x28}, {"stringless", 0x29},
            {"throw", 0x2A}, {"castop", 0x2B}, {"implementsop", 0x2C}, {"randomnumber", 0x30},
            {"mbstringlength", 0x31}, {"chartoascii", 0x32}, {"asciitochar", 0x33}, {"gettime", 0x34},
            {"mbstringextract", 0x35}, {"mbchartoascii", 0x36}, {"mbasciitochar", 0x37}, {"delete", 0x3A},
            {"delete2", 0x3B}, {"definelocal", 0x3C}, {"callfunction", 0x3D}, {"return", 0x3E}, {"modulo", 0x3F},
            {"newobject", 0x40}, {"definelocal2", 0x41}, {"initarray", 0x42}, {"initobject", 0x43},
            {"typeof", 0x44}, {"targetpath", 0x45}, {"enumerate", 0x46}, {"add2", 0x47}, {"less2", 0x48},
            {"equals2", 0x49}, {"tonumber", 0x4A}, {"tostring", 0x4B}, {"pushduplicate", 0x4C},
            {"stackswap", 0x4D}, {"getmember", 0x4E}, {"setmember", 0x4F}, {"increment", 0x50},
            {"decrement", 0x51}, {"callmethod", 0x52}, {"newmethod", 0x53}, {"instanceof", 0x54},
            {"enumerate2", 0x55}, {"bitand", 0x60}, {"bitor", 0x61}, {"bitxor", 0x62}, {"bitlshift", 0x63},
            {"bitrshift", 0x64}, {"biturshift", 0x65}, {"strictequals", 0x66}, {"greater", 0x67},
            {"stringgreater", 0x68}, {"extends", 0x69}, {"call", 0x9E}};
        std::vector<uint8_t> out;
        std::map<std::string, size_t> labels;
        std::vector<Fixup> fixups;
        while (i < lines_.size()) {
            std::vector<std::string> t = Tokens(lines_[i]);
            const std::string& op = t[0];
            bool stop = false;
            for (auto& u : until) stop = stop || op == u;
            if (stop) break;
            ++i;
            if (op.back() == ':') {
                labels[op.substr(0, op.size() - 1)] = out.size();
                continue;
            }
            auto s = simple.find(op);
            if (s != simple.end()) {
                Action(out, s->second, {});
                continue;
            }
            std::vector<uint8_t> d;
            if (op == "push") {
                Action(out, 0x96, PushData(t));
            } else if (op == "jump" || op == "if") {
                Action(out, op == "jump" ? 0x99 : 0x9D, {0, 0});
                fixups.push_back({out.size() - 2, out.size(), t.at(1)});
            } else if (op == "gotoframe") {
                U16(d, static_cast<unsigned>(std::stoi(t.at(1))));
                Action(out, 0x81, d);
            } else if (op == "geturl") {
                Str(d, t.at(1)), Str(d, t.at(2));
                Action(out, 0x83, d);
            } else if (op == "storeregister") {
                Action(out, 0x87, {static_cast<uint8_t>(std::stoi(t.at(1)))});
            } else if (op == "constantpool") {
                U16(d, static_cast<unsigned>(t.size() - 1));
                for (size_t k = 1; k < t.size(); ++k) Str(d, t[k]);
                Action(out, 0x88, d);
            } else if (op == "waitforframe") {
                U16(d, static_cast<unsigned>(std::stoi(t.at(1))));
                d.push_back(static_cast<uint8_t>(std::stoi(t.at(2))));
                Action(out, 0x8A, d);
            } else if (op == "settarget" || op == "gotolabel") {
                Str(d, t.size() > 1 ? t[1] : "\"");
                Action(out, op == "settarget" ? 0x8B : 0x8C, d);
            } else if (op == "waitforframe2") {
                Action(out, 0x8D, {static_cast<uint8_t>(std::stoi(t.at(1)))});
            } else if (op == "geturl2") {
                Action(out, 0x9A, {static_cast<uint8_t>(std::stoi(t.at(1), nullptr, 0))});
            } else if (op == "gotoframe2") {
                d.push_back(static_cast<uint8_t>(std::stoi(t.at(1)) | (t.size() > 2 ? 2 : 0)));
                if (t.size() > 2) U16(d, static_cast<unsigned>(std::stoi(t[2])));
                Action(out, 0x9F, d);
            } else if (op == "bytes") {
                for (size_t k = 1; k < t.size(); ++k) out.push_back(static_cast<uint8_t>(std::stoi(t[k], nullptr, 16)));
            } else if (op == "function") {
                std::vector<uint8_t> body = Block(i, {"end"});
                ++i;
                Str(d, t.size() > 1 && t[1] != "-" ? t[1] : "\"");
                U16(d, static_cast<unsigned>(t.size() > 2 ? t.size() - 2 : 0));
                for (size_t k = 2; k < t.size(); ++k) Str(d, t[k]);
                U16(d, static_cast<unsigned>(body.size()));
                Action(out, 0x9B, d);
                out.insert(out.end(), body.begin(), body.end());
            } else if (op == "function2") {
                std::vector<uint8_t> body = Block(i, {"end"});
                ++i;
                Str(d, t.at(1) != "-" ? t[1] : "\"");
                size_t params = (t.size() - 4) / 2;
                U16(d, static_cast<unsigned>(params));
                d.push_back(static_cast<uint8_t>(std::stoi(t.at(2))));
                U16(d, static_cast<unsigned>(std::stoi(t.at(3), nullptr, 0)));
                for (size_t k = 4; k + 1 < t.size(); k += 2) {
                    d.push_back(static_cast<uint8_t>(std::stoi(t[k].substr(2))));
                    Str(d, t[k + 1]);
                }
                U16(d, static_cast<unsigned>(body.size()));
                Action(out, 0x8E, d);
                out.insert(out.end(), body.begin(), body.end());
            } else if (op == "with") {
                std::vector<uint8_t> body = Block(i, {"endwith"});
                ++i;
                U16(d, static_cast<unsigned>(body.size()));
                Action(out, 0x94, d);
                out.insert(out.end(), body.begin(), body.end());
            } else if (op == "try") {
                std::vector<uint8_t> body = Block(i, {"catch", "finally", "endtry"}), handler, last;
                bool hasCatch = false, hasFinally = false;
                if (lines_.at(i) == "catch") {
                    ++i;
                    hasCatch = true;
                    handler = Block(i, {"finally", "endtry"});
                }
                if (lines_.at(i) == "finally") {
                    ++i;
                    hasFinally = true;
                    last = Block(i, {"endtry"});
                }
                ++i;
                bool inRegister = t.size() > 1 && t[1].compare(0, 2, "r:") == 0;
                d.push_back(static_cast<uint8_t>((hasCatch ? 1 : 0) | (hasFinally ? 2 : 0) | (inRegister ? 4 : 0)));
                U16(d, static_cast<unsigned>(body.size()));
                U16(d, static_cast<unsigned>(handler.size()));
                U16(d, static_cast<unsigned>(last.size()));
                if (inRegister) {
                    d.push_back(static_cast<uint8_t>(std::stoi(t[1].substr(2))));
                } else {
                    Str(d, t.size() > 1 ? t[1] : "e");
                }
                Action(out, 0x8F, d);
                out.insert(out.end(), body.begin(), body.end());
                out.insert(out.end(), handler.begin(), handler.end());
                out.insert(out.end(), last.begin(), last.end());
            } else {
                throw std::runtime_error("unknown action " + op);
            }
        }
        for (const auto& f : fixups) {
            auto it = labels.find(f.label);
            if (it == labels.end()) throw std::runtime_error("no label " + f.label);
            int offset = static_cast<int>(it->second) - static_cast<int>(f.from);
            out[f.at] = static_cast<uint8_t>(offset & 0xFF);
            out[f.at + 1] = static_cast<uint8_t>((offset >> 8) & 0xFF);
        }
        return out;
    }
};

}  // namespace swftest
