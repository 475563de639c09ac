// The tokenizer of PDF file syntax: numbers, strings, names, array and
// dictionary brackets, true, false, null, R, the seven file-structure
// keywords, comments and %%EOF. It reads from any InputBuffer and either
// builds the next token or only tells its kind. Every error is a
// CToken_Exception with its code (28 end of data, 29 unknown state or
// keyword, 30 token too long, 31 unknown keyword, 32 invalid or unexpected
// token).
#pragma once

#include "filters/Codecs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Core {

class InputBuffer;

enum TokenKind : int {
    ETK_Any = 0, // as the expected kind: accept every kind
    ETK_Bool = 1,
    ETK_Int = 2,
    ETK_Real = 3,
    ETK_Literal_String = 4,
    ETK_Hex_String = 5,
    ETK_Name = 6,
    ETK_Null = 7,
    ETK_Array_Begin = 8,
    ETK_Array_End = 9,
    ETK_Dictionary_Begin = 10,
    ETK_Dictionary_End = 11,
    ETK_R = 12,
    ETK_Keyword = 13,
    ETK_Comment = 14, // never built; only reported as a kind
    ETK_EOF = 15,
};

// Keyword numbers, in the order of their texts.
enum KeywordNumber : int {
    EKW_endobj = 1,
    EKW_endstream = 2,
    EKW_obj = 3,
    EKW_startxref = 4,
    EKW_stream = 5,
    EKW_trailer = 6,
    EKW_xref = 7,
};

// One token as read, without an object of its own: its kind and value.
// Names and strings keep their bytes in `bytes` (escapes resolved,
// hexadecimal digits decoded), which a caller may move out.
struct TokenValue {
    int kind = 0;
    // ETK_Int: the value; ETK_Bool: 1 for true, 0 for false; ETK_Keyword:
    // the keyword number.
    int64_t integer = 0;
    float real = 0; // ETK_Real
    std::string bytes;
};

class CToken {
public:
    virtual ~CToken() = default;
    int GetKind() const { return kind_; }

    // Reads the next token. expectedKind 0 accepts any kind; another kind
    // makes a token of a different kind an error. With create the token is
    // returned; without, it is consumed, kind receives its kind and the
    // result is null. Null without touching kind when the data ends while
    // white space is skipped. Comments are skipped when any kind is expected.
    static std::unique_ptr<CToken> Try_Load_Token(InputBuffer& buffer, int expectedKind, bool create, int& kind);
    // Convenience: builds the next token of any kind (null at the end).
    static std::unique_ptr<CToken> Load_Token(InputBuffer& buffer);
    // Reads the next token into token, with the rules and errors of
    // Try_Load_Token; false (token untouched) when the data ends while white
    // space is skipped.
    static bool Read_Token(InputBuffer& buffer, TokenValue& token, int expectedKind = ETK_Any);
    // The token object of a value read (its bytes are moved out).
    static std::unique_ptr<CToken> Make_Token(TokenValue& token);

    // Reads a decimal integer (object numbers, generations, counts); false
    // when the next non-white byte does not start one.
    static bool Load_Token_Int(InputBuffer& buffer, int64_t& value);
    static bool Load_Token_Int32(InputBuffer& buffer, int32_t& value);
    // Consumes one token; true when it is the keyword with that number.
    // Errors count as false.
    static bool Check_Keyword(InputBuffer& buffer, int keywordNumber);
    // Looks at the next token without consuming anything: true when its kind
    // is kind (for kind 13 and a non-zero keyword number, when it is that
    // keyword).
    static bool Peek_Token_Kind(InputBuffer& buffer, int kind, int keywordNumber = 0);

    // Decodes collected hexadecimal digits in pairs (first digit high); an
    // odd last digit is the high half of a last byte.
    static std::string Load_Hex_String(const std::string& digits);

    static bool Is_Letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    // The white-space and delimiter characters of PDF syntax.
    static bool Is_White(uint8_t c) { return IsWhiteSpaceByte(c); }
    static bool Is_Delimiter(uint8_t c)
    {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '%'
            || c == '/';
    }

protected:
    explicit CToken(int kind) : kind_(kind) {}

private:
    int kind_;
};

class CToken_Bool : public CToken {
public:
    explicit CToken_Bool(bool value) : CToken(ETK_Bool), value_(value) {}
    bool GetValue() const { return value_; }

private:
    bool value_;
};

class CToken_Int : public CToken {
public:
    explicit CToken_Int(int64_t value) : CToken(ETK_Int), value_(value) {}
    int64_t GetValue() const { return value_; }

private:
    int64_t value_;
};

class CToken_Real : public CToken {
public:
    explicit CToken_Real(float value) : CToken(ETK_Real), value_(value) {}
    float GetValue() const { return value_; }

private:
    float value_;
};

// Escapes resolved.
class CToken_Literal_String : public CToken {
public:
    explicit CToken_Literal_String(std::string value) : CToken(ETK_Literal_String), value_(std::move(value)) {}
    const std::string& GetValue() const { return value_; }
    std::string TakeValue() { return std::move(value_); }

private:
    std::string value_;
};

// The decoded bytes.
class CToken_Hex_String : public CToken {
public:
    explicit CToken_Hex_String(std::string value) : CToken(ETK_Hex_String), value_(std::move(value)) {}
    const std::string& GetValue() const { return value_; }
    int GetLength() const { return static_cast<int>(value_.size()); }
    std::string TakeValue() { return std::move(value_); }

private:
    std::string value_;
};

// Without its slash, #xx escapes resolved.
class CToken_Name : public CToken {
public:
    explicit CToken_Name(std::string value) : CToken(ETK_Name), value_(std::move(value)) {}
    const std::string& GetValue() const { return value_; }

private:
    std::string value_;
};

class CToken_Null : public CToken {
public:
    CToken_Null() : CToken(ETK_Null) {}
};

class CToken_Array_Begin : public CToken {
public:
    CToken_Array_Begin() : CToken(ETK_Array_Begin) {}
};

class CToken_Array_End : public CToken {
public:
    CToken_Array_End() : CToken(ETK_Array_End) {}
};

class CToken_Dictionary_Begin : public CToken {
public:
    CToken_Dictionary_Begin() : CToken(ETK_Dictionary_Begin) {}
};

class CToken_Dictionary_End : public CToken {
public:
    CToken_Dictionary_End() : CToken(ETK_Dictionary_End) {}
};

class CToken_R : public CToken {
public:
    CToken_R() : CToken(ETK_R) {}
};

class CToken_Keyword : public CToken {
public:
    // Looks the text up in the keyword table; an unknown text raises
    // CToken_Exception ECE_UnknownKeyword "Unknown Keyword".
    explicit CToken_Keyword(const std::string& text);
    int GetValue() const { return number_; }

    // The number of a keyword text, 0 when it is none.
    static int Find(std::string_view text);
    // A keyword known by its number.
    static CToken_Keyword FromNumber(int number) { return CToken_Keyword(number); }

private:
    explicit CToken_Keyword(int number) : CToken(ETK_Keyword), number_(number) {}

    int number_;
};

class CToken_EOF : public CToken {
public:
    CToken_EOF() : CToken(ETK_EOF) {}
};

// An optional sign, digits, an optional point and fraction digits (no
// exponent); characters are not validated.
double StringToReal(const char* text);

} // namespace Core
