// The progress monitor the document model reports a file's loading to,
// over the open task's controller and its progress controller: begin and
// end as progress states, a range as a share per step, reported in steps of
// at least a quarter percent.
#pragma once
#include <task/details/ProgressNotificationController.h>
#include <task/details/TaskController.h>

#include <ZURA/DocgraphHFT.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/LoggerClient.h>

#include <platform/IgnoreError.h>

#include <exception>
#include <utility>

namespace domainset {

// The callbacks are static because the record holds plain function pointers; each finds its
// reporter through the data argument, which must therefore be the reporter's own address for as
// long as the model may call.
struct OpenProgressReporter {
    _SLProgressMonitorRec record{};
    SODetails::BasicServiceObjectPtr progressController;
    SODetails::BasicServiceObjectPtr taskController;
    // Both ends at -1 mean that no range is set, and Step then does nothing.
    int32_t rangeMin = -1;
    int32_t rangeMax = -1;
    // These three are percentages: the total last sent, the part gathered but not yet sent, and
    // what one step is worth.
    float reported = -1.0f;
    float pending = -1.0f;
    float stepShare = -1.0f;

    OpenProgressReporter(ServiceObject* task, SODetails::BasicServiceObjectPtr progress)
        : progressController(std::move(progress)), taskController(SODetails::BasicServiceObjectPtr::Share(task))
    {
        record.size = static_cast<int32_t>(sizeof(_SLProgressMonitorRec));
        record.Begin = &Begin;
        record.End = &End;
        record.SetRange = &SetRange;
        record.GetRange = &GetRange;
        // The position slot is served by Step, which ignores the position given and counts each
        // call as one step.
        record.SetPosition = &Step;
        record.SetText = &SetText;
        record.IsCancelled = &IsCancelled;
    }

    static OpenProgressReporter& From(void* data) { return *static_cast<OpenProgressReporter*>(data); }
    void State(uint32_t mask, bool on)
    {
        ProgressNotificationControllerApi::SetProgressState(progressController.get(), mask, on ? 1 : 0);
    }

    // The model's calls come from inside its open: a failing progress
    // controller must not end the open, so its errors stay here.
    template <class Call>
    static void Guarded(Call call) noexcept
    {
        // An exception leaving a noexcept function ends the program, hence the handlers for both
        // families of errors.
        try {
            call();
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kVerbose);
        } catch (const std::exception&) {
            platform::IgnoreError("progress is advisory; the open goes on without it");
        }
    }

    static void SL_STDCALL Begin(void* data)
    {
        Guarded([&] {
            From(data).State(0x05, true);
            // Mask 0x1A includes 0x02, which SetRange turns on, and 0x08, which End turns on, so a
            // new run starts without either. A range must be set after Begin for its bit to last.
            From(data).State(0x1A, false);
        });
    }
    // The status argument is ignored, so the same states are set however the loading ended.
    static void SL_STDCALL End(void* data, int32_t)
    {
        Guarded([&] {
            From(data).State(0x08, true);
            From(data).State(0x13, false);
        });
    }
    static void SL_STDCALL SetRange(void* data, int32_t first, int32_t last)
    {
        Guarded([&] {
            OpenProgressReporter& self = From(data);
            // A range without length (or running backwards) has no share
            // per step to report: the progress is indeterminate.
            if ((first == 0 && last == 0) || (first == -1 && last == -1) || last <= first) {
                self.rangeMin = self.rangeMax = -1;
                self.reported = self.pending = self.stepShare = -1.0f;
                self.State(0x02, false);
                return;
            }
            self.rangeMin = first;
            self.rangeMax = last;
            // A range of 0 to 200 makes each step worth 0.5 percent, and 0 to 1000 makes it 0.1.
            self.stepShare = 100.0f / static_cast<float>(last - first);
            self.reported = self.pending = 0.0f;
            self.State(0x02, true);
        });
    }
    // Gives -1 and -1 while no range is set.
    static void SL_STDCALL GetRange(void* data, int32_t range[2])
    {
        if (range != nullptr) {
            range[0] = From(data).rangeMin;
            range[1] = From(data).rangeMax;
        }
    }
    static void SL_STDCALL Step(void* data, int32_t)
    {
        Guarded([&] {
            OpenProgressReporter& self = From(data);
            if (self.rangeMin == -1 && self.rangeMax == -1) {
                return;
            }
            // Small steps are gathered to spare the controller. With a share of 0.1, three calls
            // raise pending to about 0.3, and the fourth sends those and its own 0.1 as one
            // advance of 0.4. Shares of 0.25 or more are sent on every call.
            if (self.stepShare < 0.25f) {
                if (self.pending < 0.25f) {
                    self.pending += self.stepShare;
                } else {
                    self.reported += self.pending + self.stepShare;
                    ProgressNotificationControllerApi::SetProgress(self.progressController.get(), self.reported);
                    self.pending = 0.0f;
                }
            } else {
                self.reported += self.stepShare;
                ProgressNotificationControllerApi::SetProgress(self.progressController.get(), self.reported);
            }
        });
    }
    // The answer is 0 even when the controller failed to take the text.
    static int32_t SL_STDCALL SetText(void* data, const char16_t* text)
    {
        Guarded([&] { ProgressNotificationControllerApi::SetProgressText(From(data).progressController.get(), text); });
        return 0;
    }
    static PDBool SL_STDCALL IsCancelled(void* data)
    {
        // Starts as not cancelled, so a query that fails lets the open go on.
        uint8_t cancelled = 0;
        Guarded([&] { TaskControllerApi::IsCancel(From(data).taskController.get(), &cancelled); });
        return cancelled != 0 ? 1 : 0;
    }
};

} // namespace domainset
