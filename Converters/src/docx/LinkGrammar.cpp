// The address and e-mail grammar as a backtracking matcher. Each production
// takes a start position and a continuation (what must match after it) and
// succeeds when it can match so that the continuation succeeds; its
// alternatives and repetition counts are tried in the order a backtracking
// regular-expression engine tries them (first alternative first, the
// longest repetition first), so the first match found is the one such an
// engine reports. Repetitions of single characters loop instead of
// recursing, so the depth of the recursion grows with the number of labels
// or path segments of an address, never with its characters.
#include "docx/Hyperlinks.h"

#include <unicode/uchar.h>

#include <mutex>
#include <vector>

namespace Converter::Preprocessing {

namespace {

// A continuation that refers to a callable living for the whole call.
class Cont {
public:
    template <class F>
    Cont(const F& f) : object_(&f), call_([](const void* o, int e) { return (*static_cast<const F*>(o))(e); })
    {
    }
    bool operator()(int end) const { return call_(object_, end); }

private:
    const void* object_;
    bool (*call_)(const void*, int);
};

// Letter, letter-or-digit and decimal-digit classes of Unicode, taken from
// ICU: the C library's wide classes know only ASCII in the C locale. The
// ASCII range is looked up in a table built once.
struct CharClasses {
    uint8_t ascii[128] = {};
    static constexpr uint8_t kAlpha = 1;
    static constexpr uint8_t kDigit = 2;
    CharClasses()
    {
        for (int c = 0; c < 128; ++c) {
            if (u_isalpha(c))
                ascii[c] |= kAlpha;
            if (u_isdigit(c))
                ascii[c] |= kDigit;
        }
    }
};

const CharClasses& Classes()
{
    static std::once_flag once;
    static const CharClasses* classes = nullptr;
    std::call_once(once, [] { classes = new CharClasses(); });
    return *classes;
}

class Matcher {
public:
    explicit Matcher(std::u16string_view text) : s(text.data()), n(static_cast<int>(text.size())), classes_(Classes())
    {
    }

    bool Url(int p, Cont k) const
    {
        // An address ends in a letter, a digit or a separator.
        auto tail = [&](int e) { return e < n && (IsAlnum(s[e]) || IsSep(s[e])) && k(e + 1); };
        return HttpUrl(p, tail) || TelnetUrl(p, tail) || FileUrl(p, tail) || FtpUrl(p, tail);
    }

    bool Email(int p, Cont k) const
    {
        if (At(p, u"mailto:") && EmailBody(p + 7, k))
            return true;
        return EmailBody(p, k);
    }

    // The domain of an e-mail address after its "@".
    bool EmailDomain(int p, Cont k) const
    {
        return Label(p, [&](int e) { return DomainMore(e, k, false); });
    }

    bool IsAlpha(char16_t c) const { return c < 128 ? (classes_.ascii[c] & CharClasses::kAlpha) != 0 : u_isalpha(c); }
    bool IsDigit(char16_t c) const { return c < 128 ? (classes_.ascii[c] & CharClasses::kDigit) != 0 : u_isdigit(c); }
    bool IsAlnum(char16_t c) const { return IsAlpha(c) || IsDigit(c); }
    static bool IsSep(char16_t c) { return c == u'/' || c == u'\\'; }
    static bool IsLocalSep(char16_t c) { return c == u'.' || c == u'+' || c == u'-' || c == u'_'; }

    const char16_t* s;
    int n;

private:
    bool At(int p, char16_t c) const { return p < n && s[p] == c; }
    bool At(int p, std::u16string_view literal) const
    {
        return p + static_cast<int>(literal.size()) <= n && std::u16string_view(s + p, literal.size()) == literal;
    }
    bool SepAt(int p) const { return p < n && IsSep(s[p]); }
    static bool IsHex(char16_t c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }

    // One step of a repetition of "uchar or one of extra": the position
    // after it, or -1.
    int UcharStep(int p, std::u16string_view extra) const
    {
        if (p >= n)
            return -1;
        const char16_t c = s[p];
        if (IsAlpha(c) || IsDigit(c) || std::u16string_view(u"$-_.+!*'(),").find(c) != std::u16string_view::npos)
            return p + 1;
        if (c == u'%' && p + 2 < n && IsHex(s[p + 1]) && IsHex(s[p + 2]))
            return p + 3;
        if (extra.find(c) != std::u16string_view::npos)
            return p + 1;
        return -1;
    }

    // A greedy repetition whose steps can each match one way only: the
    // continuation is tried after the most steps first.
    bool UcharRun(int p, std::u16string_view extra, Cont k) const
    {
        std::vector<int> ends{p};
        for (int q = UcharStep(p, extra); q >= 0; q = UcharStep(q, extra))
            ends.push_back(q);
        for (auto e = ends.rbegin(); e != ends.rend(); ++e) {
            if (k(*e))
                return true;
        }
        return false;
    }

    bool HSegment(int p, Cont k) const { return UcharRun(p, u";:@&=~#", k); }
    bool FSegment(int p, Cont k) const { return UcharRun(p, u"?:@&=~#", k); }
    bool UserChars(int p, Cont k) const { return UcharRun(p, u";?&=", k); }

    bool HPath(int p, Cont k) const
    {
        return HSegment(p, [&](int e) { return HPathMore(e, k); });
    }
    bool HPathMore(int p, Cont k) const
    {
        if (SepAt(p) && HSegment(p + 1, [&](int e) { return HPathMore(e, k); }))
            return true;
        return k(p);
    }
    bool FPath(int p, Cont k) const
    {
        return FSegment(p, [&](int e) { return FPathMore(e, k); });
    }
    bool FPathMore(int p, Cont k) const
    {
        if (SepAt(p) && FSegment(p + 1, [&](int e) { return FPathMore(e, k); }))
            return true;
        return k(p);
    }

    bool Digits(int p, Cont k) const
    {
        int r = p;
        while (r < n && IsDigit(s[r]))
            ++r;
        for (int e = r; e > p; --e) {
            if (k(e))
                return true;
        }
        return false;
    }

    // ":" then one or more pairs of "//" or two backslashes.
    bool ColonSlashes(int p, Cont k) const
    {
        if (!At(p, u':'))
            return false;
        std::vector<int> ends;
        for (int q = p + 1; At(q, u"//") || At(q, u"\\\\"); q += 2)
            ends.push_back(q + 2);
        for (auto e = ends.rbegin(); e != ends.rend(); ++e) {
            if (k(*e))
                return true;
        }
        return false;
    }

    bool HttpUrl(int p, Cont k) const
    {
        auto rest = [&](int e) {
            // !( !( sep hpath ) !( "?" hsegment ) ); the inner part can match
            // nothing, so the outer option adds no further way.
            auto query = [&](int q) { return (At(q, u'?') && HSegment(q + 1, k)) || k(q); };
            return (SepAt(e) && HPath(e + 1, query)) || query(e);
        };
        auto afterPrefix = [&](int e) { return HostPort(e, rest); };
        if (At(p, u"http")) {
            if (At(p + 4, u's') && ColonSlashes(p + 5, afterPrefix))
                return true;
            if (ColonSlashes(p + 4, afterPrefix))
                return true;
        }
        return At(p, u"www.") && afterPrefix(p + 4);
    }

    bool TelnetUrl(int p, Cont k) const
    {
        if (!At(p, u"telnet"))
            return false;
        auto afterLogin = [&](int e) { return (SepAt(e) && k(e + 1)) || k(e); };
        return ColonSlashes(p + 6, [&](int e) { return Login(e, afterLogin); });
    }

    bool FileUrl(int p, Cont k) const
    {
        if (At(p, u"file") && ColonSlashes(p + 4, [&](int e) { return Host(e, k); }))
            return true;
        return At(p, u"localhost") && SepAt(p + 9) && FPath(p + 10, k);
    }

    bool FtpUrl(int p, Cont k) const
    {
        if (!At(p, u"ftp"))
            return false;
        auto afterPath = [&](int e) {
            if (At(e, u";type=") && e + 6 < n
                && std::u16string_view(u"ADIadi").find(s[e + 6]) != std::u16string_view::npos && k(e + 7))
                return true;
            return k(e);
        };
        auto afterLogin = [&](int e) { return (SepAt(e) && FPath(e + 1, afterPath)) || k(e); };
        return ColonSlashes(p + 3, [&](int e) { return Login(e, afterLogin); });
    }

    bool Login(int p, Cont k) const
    {
        auto afterUser = [&](int e) {
            if (At(e, u':') && UserChars(e + 1, [&](int e2) { return At(e2, u'@') && HostPort(e2 + 1, k); }))
                return true;
            return At(e, u'@') && HostPort(e + 1, k);
        };
        return UserChars(p, afterUser) || HostPort(p, k);
    }

    bool HostPort(int p, Cont k) const
    {
        return Host(p, [&](int e) { return (At(e, u':') && Digits(e + 1, k)) || k(e); });
    }

    bool Host(int p, Cont k) const { return Hostname(p, k) || HostNumber(p, k); }

    // *( domainlabel "." ) toplabel: each further label is one more level.
    bool Hostname(int p, Cont k) const
    {
        if (DomainLabel(p, [&](int e) { return At(e, u'.') && Hostname(e + 1, k); }))
            return true;
        return TopLabel(p, k);
    }

    // alnum | alnum *( alnum | "-" ) alnum
    bool DomainLabel(int p, Cont k) const
    {
        if (p >= n || !IsAlnum(s[p]))
            return false;
        if (k(p + 1))
            return true;
        int r = p + 1;
        while (r < n && (IsAlnum(s[r]) || s[r] == u'-'))
            ++r;
        for (int e = r; e >= p + 1; --e) {
            if (e < n && IsAlnum(s[e]) && k(e + 1))
                return true;
        }
        return false;
    }

    // alpha *( alnum | "-" alnum )
    bool TopLabel(int p, Cont k) const
    {
        if (p >= n || !IsAlpha(s[p]))
            return false;
        std::vector<int> ends{p + 1};
        for (int q = p + 1;;) {
            if (q < n && IsAlnum(s[q]))
                q += 1;
            else if (q + 1 < n && s[q] == u'-' && IsAlnum(s[q + 1]))
                q += 2;
            else
                break;
            ends.push_back(q);
        }
        for (auto e = ends.rbegin(); e != ends.rend(); ++e) {
            if (k(*e))
                return true;
        }
        return false;
    }

    // {3}( digits "." ) digits !( {2}( "." digits ) )
    bool HostNumber(int p, Cont k) const
    {
        auto lastPart = [&](int e) {
            auto twoMore = [&](int q) { return At(q, u'.') && Digits(q + 1, k); };
            return (At(e, u'.') && Digits(e + 1, twoMore)) || k(e);
        };
        auto third = [&](int e) { return At(e, u'.') && Digits(e + 1, lastPart); };
        auto second = [&](int e) { return At(e, u'.') && Digits(e + 1, third); };
        auto first = [&](int e) { return At(e, u'.') && Digits(e + 1, second); };
        return Digits(p, first);
    }

    bool AlnumRun(int p, Cont k) const
    {
        int r = p;
        while (r < n && IsAlnum(s[r]))
            ++r;
        for (int e = r; e > p; --e) {
            if (k(e))
                return true;
        }
        return false;
    }

    // alnumrun *( "-" alnumrun )
    bool Label(int p, Cont k) const
    {
        return AlnumRun(p, [&](int e) { return LabelMore(e, k); });
    }
    bool LabelMore(int p, Cont k) const
    {
        if (At(p, u'-') && AlnumRun(p + 1, [&](int e) { return LabelMore(e, k); }))
            return true;
        return k(p);
    }

    // +( "." label ), greedy.
    bool DomainMore(int p, Cont k, bool haveOne) const
    {
        if (At(p, u'.') && Label(p + 1, [&](int e) { return DomainMore(e, k, true); }))
            return true;
        return haveOne && k(p);
    }

    // alnumrun *( localsep alnumrun )
    bool Local(int p, Cont k) const
    {
        return AlnumRun(p, [&](int e) { return LocalMore(e, k); });
    }
    bool LocalMore(int p, Cont k) const
    {
        if (p < n && IsLocalSep(s[p]) && AlnumRun(p + 1, [&](int e) { return LocalMore(e, k); }))
            return true;
        return k(p);
    }

    bool EmailBody(int p, Cont k) const
    {
        return Local(p, [&](int e) { return At(e, u'@') && EmailDomain(e + 1, k); });
    }

    const CharClasses& classes_;
};

// Where an e-mail address can start, found in one pass: the local part
// holds only letters, digits and its separators, so the "@" after it must
// end the run of such characters that starts at the position, and the part
// is valid when it starts and ends with a letter or digit and has no two
// separators side by side. The domain's match depends only on the "@".
class EmailStarts {
public:
    explicit EmailStarts(const Matcher& matcher) : matcher_(matcher), n_(matcher.n)
    {
        runEnd_.assign(n_ + 1, n_);
        doubleSeparator_.assign(n_ + 1, n_);
        for (int p = n_ - 1; p >= 0; --p) {
            const char16_t c = matcher.s[p];
            const bool inLocal = matcher.IsAlnum(c) || Matcher::IsLocalSep(c);
            runEnd_[p] = inLocal ? runEnd_[p + 1] : p;
            const bool twoSeparators = p + 1 < n_ && Matcher::IsLocalSep(c) && Matcher::IsLocalSep(matcher.s[p + 1]);
            doubleSeparator_[p] = twoSeparators ? p : doubleSeparator_[p + 1];
        }
        domainEnd_.assign(n_ + 1, kUnknown);
    }

    // The end of the e-mail address whose local part starts at p, or -1.
    int EndFrom(int p)
    {
        const int at = runEnd_[p];
        if (at >= n_ || matcher_.s[at] != u'@' || at == p)
            return -1;
        if (!matcher_.IsAlnum(matcher_.s[p]) || !matcher_.IsAlnum(matcher_.s[at - 1]))
            return -1;
        if (doubleSeparator_[p] < at)
            return -1;
        if (domainEnd_[at] == kUnknown) {
            int end = -1;
            matcher_.EmailDomain(at + 1, [&](int e) {
                end = e;
                return true;
            });
            domainEnd_[at] = end;
        }
        return domainEnd_[at];
    }

private:
    static constexpr int kUnknown = -2;
    const Matcher& matcher_;
    int n_;
    std::vector<int> runEnd_;
    std::vector<int> doubleSeparator_;
    std::vector<int> domainEnd_;
};

} // namespace

bool LinkGrammar::Search(std::u16string_view text, Match& match) const
{
    const Matcher matcher(text);
    const bool url = kind_ != Kind::Email;
    const bool email = kind_ != Kind::Url && text.find(u'@') != std::u16string_view::npos;
    EmailStarts emailStarts(matcher);
    for (int p = 0; p < matcher.n; ++p) {
        int end = -1;
        auto accept = [&](int e) {
            end = e;
            return true;
        };
        if (url && matcher.Url(p, accept)) {
            match = {static_cast<size_t>(p), static_cast<size_t>(end - p)};
            return true;
        }
        if (!email)
            continue;
        // "mailto:" is optional and tried first.
        if (text.substr(p).starts_with(u"mailto:") && p + 7 < matcher.n)
            end = emailStarts.EndFrom(p + 7);
        if (end < 0)
            end = emailStarts.EndFrom(p);
        if (end >= 0) {
            match = {static_cast<size_t>(p), static_cast<size_t>(end - p)};
            return true;
        }
    }
    return false;
}

bool LinkGrammar::FullMatch(std::u16string_view text) const
{
    const Matcher matcher(text);
    auto whole = [&](int e) { return e == matcher.n; };
    if (kind_ != Kind::Email && matcher.Url(0, whole))
        return true;
    return kind_ != Kind::Url && matcher.Email(0, whole);
}

LinkGrammar GetUrlRegex()
{
    Classes();
    return LinkGrammar(LinkGrammar::Kind::Url);
}

LinkGrammar GetEmailRegex()
{
    Classes();
    return LinkGrammar(LinkGrammar::Kind::Email);
}

LinkGrammar GetLinkRegex()
{
    Classes();
    return LinkGrammar(LinkGrammar::Kind::Link);
}

} // namespace Converter::Preprocessing
