/*
 * Answers small lookups for the module: paper sizes by id, in millimetres or whole points, the
 * current user's name, and a cursor value. The paper functions read a constant table and keep no
 * state. The user name is fetched from the Windows services object at the first CurrentUserName()
 * call and kept for the life of the process; a failure is logged and kept as an empty name.
 */
#include "startup/ModuleState.h"

#include "bldocument/DocumentSupport.h"

#include <service-common/EntryCall.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

#include <support-proxy/WinServicesSlots.h>

#include <array>
#include <cmath>
#include <exception>
#include <mutex>

namespace domainset {
namespace {

// The rows follow the Windows paper codes: from id 6 on the id is the code
// of the same paper; ids 0 to 4 are codes 1 to 5 and id 5 has no code.
constexpr std::array<PaperSize, kPaperSizeCount> kPaperSizes{{
    {0, 215.9f, 279.4f, u"Letter"},
    {1, 215.9f, 279.4f, u"Letter Small"},
    {2, 279.4f, 431.8f, u"Tabloid"},
    {3, 431.8f, 279.4f, u"Ledger"},
    {4, 215.9f, 355.6f, u"Legal"},
    {5, 127.0f, 203.0f, u"Junior Legal"},
    {6, 139.7f, 215.9f, u"Statement"},
    {7, 184.15f, 266.7f, u"Executive"},
    {8, 297.0f, 420.0f, u"A3"},
    {9, 210.0f, 297.0f, u"A4"},
    {10, 210.0f, 297.0f, u"A4 Small"},
    {11, 148.0f, 210.0f, u"A5"},
    {12, 250.0f, 354.0f, u"B4 (JIS)"},
    {13, 182.0f, 257.0f, u"B5 (JIS)"},
    {14, 215.9f, 330.2f, u"Folio"},
    {15, 215.0f, 275.0f, u"Quarto"},
    {16, 254.0f, 355.6f, u"10\" x 14\""},
    {17, 279.4f, 431.8f, u"11\" x 17\""},
    {18, 215.9f, 279.4f, u"Note"},
    {19, 98.43f, 225.43f, u"Envelope #9"},
    {20, 104.78f, 241.3f, u"Envelope #10"},
    {21, 114.3f, 263.52f, u"Envelope #11"},
    {22, 120.65f, 279.4f, u"Envelope #12"},
    {23, 127.0f, 292.1f, u"Envelope #14"},
    {24, 431.8f, 558.8f, u"C size sheet"},
    {25, 558.8f, 863.6f, u"D size sheet"},
    {26, 863.6f, 1117.6f, u"E size sheet"},
    {27, 110.0f, 220.0f, u"Envelope DL"},
    {28, 162.0f, 229.0f, u"Envelope C5"},
    {29, 324.0f, 458.0f, u"Envelope C3"},
    {30, 229.0f, 324.0f, u"Envelope C4"},
    {31, 114.0f, 162.0f, u"Envelope C6"},
    {32, 114.0f, 229.0f, u"Envelope C65"},
    {33, 250.0f, 353.0f, u"Envelope B4 "},
    {34, 176.0f, 250.0f, u"Envelope B5"},
    {35, 176.0f, 125.0f, u"Envelope B6"},
    {36, 110.0f, 230.0f, u"Envelope"},
    {37, 98.43f, 190.5f, u"Envelope Monarch"},
    {38, 92.07f, 165.1f, u"6 3/4 Envelope"},
    {39, 377.83f, 279.4f, u"US Std Fanfold"},
    {40, 215.9f, 304.8f, u"German Std Fanfold"},
    {41, 215.9f, 330.2f, u"German Legal Fanfold"},
    {42, 250.0f, 353.0f, u"B4 (ISO)"},
    {43, 100.0f, 148.0f, u"Japanese Postcard"},
    {44, 228.6f, 279.4f, u"9\" x 11\""},
    {45, 254.0f, 279.4f, u"10\" x 11\""},
    {46, 381.0f, 279.4f, u"15\" x 11\""},
    {47, 220.0f, 220.0f, u"Envelope Invite"},
    {48, 0.0f, 0.0f, u"Not use"},
    {49, 0.0f, 0.0f, u"Not use"},
    {50, 241.3f, 304.8f, u"Letter Extra"},
    {51, 241.3f, 381.0f, u"Legal Extra"},
    {52, 296.93f, 457.2f, u"Tabloid Extra"},
    {53, 235.46f, 322.33f, u"A4 Extra"},
    {54, 215.9f, 279.4f, u"Letter Transverse"},
    {55, 210.0f, 297.0f, u"A4 Transverse"},
    {56, 241.3f, 304.8f, u"Letter Extra Transverse"},
    {57, 227.0f, 356.0f, u"SuperA/SuperA/A4"},
    {58, 305.0f, 487.0f, u"SuperB/SuperB/A3"},
    {59, 215.9f, 322.33f, u"Letter Plus"},
    {60, 210.0f, 330.0f, u"A4 Plus"},
    {61, 148.0f, 210.0f, u"A5 Transverse"},
    {62, 182.0f, 257.0f, u"B5 (JIS) Transverse"},
    {63, 322.0f, 445.0f, u"A3 Extra"},
    {64, 174.0f, 235.0f, u"A5 Extra"},
    {65, 201.0f, 276.0f, u"B5 (ISO) Extra"},
    {66, 420.0f, 594.0f, u"A2"},
    {67, 297.0f, 420.0f, u"A3 Transverse"},
    {68, 322.0f, 445.0f, u"A3 Extra Transverse"},
    {69, 200.0f, 148.0f, u"Japanese Double Postcard"},
    {70, 105.0f, 148.0f, u"A6"},
    {71, 239.71f, 331.79f, u"Japanese Envelope Kaku #2"},
    {72, 215.9f, 276.23f, u"Japanese Envelope Kaku #3"},
    {73, 120.65f, 234.95f, u"Japanese Envelope Chou #3"},
    {74, 90.49f, 204.79f, u"Japanese Envelope Chou #4"},
    {75, 279.4f, 215.9f, u"Letter Rotated"},
    {76, 420.0f, 297.0f, u"A3 Rotated"},
    {77, 297.0f, 210.0f, u"A4 Rotated"},
    {78, 210.0f, 148.0f, u"A5 Rotated"},
    {79, 364.0f, 257.0f, u"B4 (JIS) Rotated"},
    {80, 257.0f, 182.0f, u"B5 (JIS) Rotated"},
    {81, 148.0f, 100.0f, u"Japanese Postcard Rotated"},
    {82, 148.0f, 200.0f, u"Double Japanese Postcard Rotated"},
    {83, 148.0f, 105.0f, u"A6 Rotated"},
    {84, 331.79f, 239.71f, u"Japanese Envelope Kaku #2 Rotated"},
    {85, 276.23f, 215.9f, u"Japanese Envelope Kaku #3 Rotated"},
    {86, 234.95f, 120.65f, u"Japanese Envelope Chou #3 Rotated"},
    {87, 204.79f, 90.49f, u"Japanese Envelope Chou #4 Rotated"},
    {88, 128.0f, 182.0f, u"B6 (JIS)"},
    {89, 182.0f, 128.0f, u"B6 (JIS) Rotated"},
    {90, 304.8f, 279.4f, u"12\" x 11\""},
    {91, 104.78f, 234.95f, u"Japanese Envelope You #4"},
    {92, 234.95f, 104.78f, u"Japanese Envelope You #4 Rotated"},
    {93, 146.0f, 215.0f, u"PRC 16K"},
    {94, 97.0f, 151.0f, u"PRC 32K"},
    {95, 97.0f, 151.0f, u"PRC 32K(Big)"},
    {96, 102.0f, 165.0f, u"PRC Envelope #1"},
    {97, 102.0f, 176.0f, u"PRC Envelope #2"},
    {98, 125.0f, 176.0f, u"PRC Envelope #3"},
    {99, 110.0f, 208.0f, u"PRC Envelope #4"},
    {100, 110.0f, 220.0f, u"PRC Envelope #5"},
    {101, 120.0f, 230.0f, u"PRC Envelope #6"},
    {102, 160.0f, 230.0f, u"PRC Envelope #7"},
    {103, 120.0f, 309.0f, u"PRC Envelope #8"},
    {104, 229.0f, 324.0f, u"PRC Envelope #9"},
    {105, 324.0f, 458.0f, u"PRC Envelope #10"},
    {106, 215.0f, 146.0f, u"PRC 16K Rotated"},
    {107, 151.0f, 97.0f, u"PRC 32K Rotated"},
    {108, 151.0f, 97.0f, u"PRC 32K(Big) Rotated"},
    {109, 165.0f, 102.0f, u"PRC Envelope #1 Rotated"},
    {110, 176.0f, 102.0f, u"PRC Envelope #2 Rotated"},
    {111, 176.0f, 125.0f, u"PRC Envelope #3 Rotated"},
    {112, 208.0f, 110.0f, u"PRC Envelope #4 Rotated"},
    {113, 220.0f, 110.0f, u"PRC Envelope #5 Rotated"},
    {114, 230.0f, 120.0f, u"PRC Envelope #6 Rotated"},
    {115, 230.0f, 160.0f, u"PRC Envelope #7 Rotated"},
    {116, 309.0f, 120.0f, u"PRC Envelope #8 Rotated"},
    {117, 324.0f, 229.0f, u"PRC Envelope #9 Rotated"},
    {118, 458.0f, 324.0f, u"PRC Envelope #10 Rotated"},
}};

// Points per millimetre, about 72 / 25.4. The products are rounded to whole points afterwards, so
// Letter's 215.9 x 279.4 mm, about 611.996 x 791.995, becomes exactly 612 x 792.
constexpr float kPointsPerMillimetre = 2.834627f;

// Rounds to the nearest whole number, with halves going away from zero: 2.5 gives 3 and -2.5 gives
// -3.
float RoundHalfAway(float x) noexcept
{
    // The sign decides the direction: adding 0.5 and flooring would turn -2.5 into -2, so negative
    // values are shifted down and rounded up instead.
    return x >= 0 ? std::floor(x + 0.5f) : std::ceil(x - 0.5f);
}

// Goes from the services object to its user object and then to the name. Each step that yields
// nothing logs its own message and ends in an empty string, so a caller cannot tell the failures
// apart except through the log.
std::u16string QueryCurrentUserName()
{
    try {
        SODetails::BasicServiceObjectPtr services = SP::QueryServiceObject(slwin::kServiceName);
        if (!services) {
            DOMAINSET_LOG(LoggerClient::kError, u"Query to SLWinServices failed.");
            return {};
        }
        SODetails::BasicServiceObjectPtr user;
        // The table must have more than 32 entries before the user entry is called. With a shorter
        // one `user` stays null and the test below reports the failure.
        if (services->tableSize > 32) {
            slwin::GetCurrentUserInfo(services.get(), user.Receive());
        }
        if (!user) {
            DOMAINSET_LOG(LoggerClient::kError, u"Query to SLCurrentUserInfo failed.");
            return {};
        }
        // Preset to null because the call's status is not looked at: a call that sets no name
        // leaves null, which becomes an empty string below.
        const char16_t* name = nullptr;
        slwin::current_user::GetUserName(user.get(), &name);
        // The characters are copied into a string of our own while `user` still holds its
        // reference, so the result does not depend on that object after the return.
        std::u16string copy = name != nullptr ? std::u16string(name) : std::u16string();
        // An empty name is logged but still returned; it is the same value the failure paths give.
        if (copy.empty()) {
            DOMAINSET_LOG(LoggerClient::kError, u"Query to current user name failed. Reason: empty name.");
        }
        return copy;
    } catch (const ServiceObjectException& error) {
        // This exception type carries a code besides its message, so both are logged; the handler
        // below has only the text of what().
        DOMAINSET_LOG(LoggerClient::kError,
            SODetails::FormatPositional(
                u"Query to current user name failed. Reason: exception catched. message: '%1%', error code: '%2%'",
                {error.Message(), SODetails::DecimalText(error.Code())}));
    } catch (const std::exception& error) {
        // what() gives narrow text while the log takes UTF-16, hence the widening.
        DOMAINSET_LOG(LoggerClient::kError,
            SODetails::FormatPositional(u"Query to current user name failed. Reason: exception catched. message: '%1%'",
                {Widen(error.what())}));
    }
    return {};
}

} // namespace

// Compares the ids row by row and does not use the id as an index, so negative and too large ids,
// such as -1 or 119, simply find nothing. The pointer refers to the constant table: it stays valid
// for the life of the process and must not be freed.
const PaperSize* FindPaperSize(int32_t id) noexcept
{
    for (const PaperSize& row : kPaperSizes) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// Converts a row's width and height separately and keeps their order, so a rotated paper stays
// wider than it is high. A4, 210 x 297 mm, is about 595.27 x 841.88 points and gives 595 x 842.
std::optional<std::pair<float, float>> PaperSizeToPoints(int32_t id) noexcept
{
    const PaperSize* row = FindPaperSize(id);
    // Only an unknown id gives no value. The "Not use" rows 48 and 49 are found and answer 0 x 0,
    // so a caller that divides by the size has to test for zero itself.
    if (row == nullptr) {
        return std::nullopt;
    }
    return std::make_pair(RoundHalfAway(row->width * kPointsPerMillimetre),
        RoundHalfAway(row->height * kPointsPerMillimetre));
}

const std::u16string& CurrentUserName()
{
    // Asked on first use rather than while the module loads: the module's
    // code is also linked into drivers that set the service provider up
    // only after their own start.
    static std::once_flag once;
    // Static, so the reference handed out stays valid after the return, and the lambda below can
    // use it without capturing it.
    static std::u16string name;
    // Threads that arrive during the first query wait for it and then see the finished name. An
    // empty result counts as done too: the services are not asked again, even if they become
    // available later.
    std::call_once(once, [] { name = QueryCurrentUserName(); });
    return name;
}

int32_t BLCursorImpl::GetCursor(int32_t* out)
{
    // The null test comes before the write, so a bad call returns an error status and changes
    // nothing. A successful call copies `cursor_` and leaves it as it is.
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = cursor_;
    return SO_OK;
}

} // namespace domainset
