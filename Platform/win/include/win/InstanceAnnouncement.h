// The UI side of an application instance. Once the instance's main frame
// exists, the UI completes the instance's record (its window and the
// user's name; the whole record when the program left it to the UI) and
// then sets the instance's started flag, which releases a later instance
// waiting to hand its files over.
#pragma once
#include <cstdint>
#include <string>

namespace WinCommon {

// `tag` is the record type's tag. With `wholeRecord` the UI writes the
// whole record (the start page and the updater, whose program writes none);
// otherwise it completes only a record the program wrote for this process,
// and false says that this process is not the instance's first (nothing is
// written or signalled). Throws Exception or WinException.
bool AnnounceInstanceStarted(uint32_t tag, const std::u16string& product, const std::u16string& instanceName,
    uint32_t window, bool wholeRecord);

} // namespace WinCommon
