// Random sequences of Do, Undo, Redo, transactions and Clear, run against the
// stack and against a small reference model of its history: after every
// operation both give the same status, the same events and the same counts.
#include "CommandsTestSupport.h"

#include <commands-manager/details/CommandsStack.h>

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <sstream>

using SODetails::BasicServiceObjectPtr;
using namespace CommandsStackApi;
using Lines = std::vector<std::string>;

namespace {

// What the stack should do, written from its rules rather than its code.
class Model {
public:
    // code: what the do task ends with; 7 means its run fails.
    int32_t Do(const std::string& label, int32_t code, Lines& events)
    {
        // With label c0, an empty history and no transaction, code 0 gives "before 0 c0", "size 1
        // 0", "after 0 c0". Code 1 gives the before and after lines, records nothing and still
        // returns 0. Code 7 stops after the before line and returns 7.
        events.push_back("before 0 " + label);
        if (code == 7) {
            return 7;
        }
        if (code == 0) {
            // Inside a transaction the command is only collected, so no size line appears until
            // End records the group.
            if (inTransaction_) {
                members_.push_back(label);
            } else {
                Record(Entry{label, {}}, events);
            }
        }
        events.push_back("after 0 " + label);
        return 0;
    }

    void Undo(Lines& events)
    {
        // Having nothing to undo counts as success: no events, and the test still expects status
        // 0.
        if (cursor_ == 0) {
            return;
        }
        const Entry& entry = history_[cursor_ - 1];
        events.push_back("before 1 " + entry.label);
        // Members are undone last to first, between the two lines of the transaction itself. For
        // c0 and c1 the order is before T, before and after c1, before and after c0, after T, then
        // the size line.
        for (auto it = entry.members.rbegin(); it != entry.members.rend(); ++it) {
            events.push_back("before 1 " + *it);
            events.push_back("after 1 " + *it);
        }
        events.push_back("after 1 " + entry.label);
        --cursor_;
        events.push_back(SizeLine());
    }

    void Redo(Lines& events)
    {
        if (cursor_ == history_.size()) {
            return;
        }
        // cursor_ counts the entries in effect, so it is also the index of the next one to redo.
        // Members run forward here, in the order they were first done.
        const Entry& entry = history_[cursor_];
        events.push_back("before 2 " + entry.label);
        for (const std::string& member : entry.members) {
            events.push_back("before 2 " + member);
            events.push_back("after 2 " + member);
        }
        events.push_back("after 2 " + entry.label);
        ++cursor_;
        events.push_back(SizeLine());
    }

    void Begin() { inTransaction_ = true; }

    void End(Lines& events)
    {
        inTransaction_ = false;
        // An empty transaction leaves no entry and no size line, and neither does End without
        // Begin. Otherwise the exchange empties members_ for the next transaction.
        if (!members_.empty()) {
            Record(Entry{"T", std::exchange(members_, {})}, events);
        }
    }

    // The transaction's members stay: Clear empties the history only.
    void Clear(Lines& events)
    {
        // inTransaction_ is left alone too, so ending an open transaction that has members right
        // after Clear gives "size 1 0". The size line below is expected even when the history was
        // already empty.
        history_.clear();
        cursor_ = 0;
        events.push_back("size 0 0");
    }

    std::pair<int64_t, int64_t> Size() const
    {
        return {static_cast<int64_t>(cursor_), static_cast<int64_t>(history_.size() - cursor_)};
    }

private:
    struct Entry {
        std::string label;
        Lines members; // a transaction's, in the order done
    };

    void Record(Entry entry, Lines& events)
    {
        // Drops the entries that could still be redone. With three entries and cursor_ at 1, one
        // entry is left, the new one makes two, and the line reads "size 2 0".
        history_.resize(cursor_);
        history_.push_back(std::move(entry));
        cursor_ = history_.size();
        events.push_back(SizeLine());
    }

    std::string SizeLine() const
    {
        return "size " + std::to_string(cursor_) + " " + std::to_string(history_.size() - cursor_);
    }

    std::vector<Entry> history_;
    size_t cursor_ = 0;
    bool inTransaction_ = false;
    Lines members_;
};

enum class Op { kDo0, kDo1, kDoFailing, kUndo, kRedo, kBegin, kEnd, kClear };

Op PickOp(std::mt19937& random)
{
    // Weights: enough Dos to build histories, enough moves to walk them.
    static const std::pair<Op, int> weights[] = {{Op::kDo0, 24}, {Op::kDo1, 8}, {Op::kDoFailing, 8},
        {Op::kUndo, 17}, {Op::kRedo, 15}, {Op::kBegin, 10}, {Op::kEnd, 10}, {Op::kClear, 8}};
    int roll = std::uniform_int_distribution<int>(0, 99)(random);
    // The weights add up to 100 to match the roll of 0 to 99. A roll of 45 is reduced to 21, 13
    // and then 5, which is below 17 and picks kUndo.
    for (const auto& [op, weight] : weights) {
        if (roll < weight) {
            return op;
        }
        roll -= weight;
    }
    return Op::kClear;
}

const char* OpName(Op op)
{
    // Indexed by the enum's value, so the names must follow the order of Op.
    static const char* names[] = {"Do0", "Do1", "DoFailing", "Undo", "Redo", "Begin", "End", "Clear"};
    return names[static_cast<int>(op)];
}

} // namespace

TEST(CommandsStackModelTest, RandomSequencesMatchTheModel)
{
    cmdtest::SetUpServices();
    cmdtest::Registration edit = cmdtest::Registration::Command("Edit");
    constexpr int kSequences = 10000;
    // The fixed seed gives the same sequences on each run with the same standard library, so a
    // sequence number from a failure message can be reproduced.
    std::mt19937 random(20240611);
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        // The scripts outlive the stack whose commands point at them.
        std::deque<cmdtest::Script> scripts;
        BasicServiceObjectPtr stack = cmdtest::NewStack();
        ASSERT_TRUE(stack);
        // Declared after the stack and so destroyed before it: the recorder unsubscribes while the
        // local pointer still holds the stack.
        cmdtest::StackEvents events(stack.get());
        Model model;
        std::ostringstream trail;
        const int length = std::uniform_int_distribution<int>(1, 14)(random);
        for (int step = 0; step < length; ++step) {
            const Op op = PickOp(random);
            trail << OpName(op) << ' ';
            Lines expected;
            int32_t expectedStatus = 0;
            int32_t status = 0;
            switch (op) {
            case Op::kDo0:
            case Op::kDo1:
            case Op::kDoFailing: {
                const int32_t code = op == Op::kDo0 ? 0 : op == Op::kDo1 ? 1 : 7;
                // Later runs of the do task are redos, which succeed.
                cmdtest::Script& script =
                    scripts.emplace_back("c" + std::to_string(scripts.size()), std::vector<int32_t>{code, 0});
                expectedStatus = model.Do(script.label, code, expected);
                // Raw hands back the status as a value, so the 7 of a failing do can be compared
                // with the model's.
                status = cmdtest::Raw<DoFn>(stack.get(), kDo, edit.Name(), &script, nullptr);
                break;
            }
            case Op::kUndo:
                model.Undo(expected);
                status = cmdtest::Raw<NoArgumentFn>(stack.get(), kUndo);
                break;
            case Op::kRedo:
                model.Redo(expected);
                status = cmdtest::Raw<NoArgumentFn>(stack.get(), kRedo);
                break;
            case Op::kBegin:
                model.Begin();
                status = cmdtest::Raw<NoArgumentFn>(stack.get(), kBeginCommandTransaction);
                break;
            case Op::kEnd:
                model.End(expected);
                status = cmdtest::Raw<NoArgumentFn>(stack.get(), kEndCommandTransaction);
                break;
            case Op::kClear:
                model.Clear(expected);
                status = cmdtest::Raw<NoArgumentFn>(stack.get(), kClear);
                break;
            }
            ASSERT_EQ(expectedStatus, status) << "sequence " << sequence << ": " << trail.str();
            // Take empties the recorder, so a step is compared with its own events only. ASSERT
            // ends the test at the first difference, because later steps would start from
            // histories that no longer agree.
            ASSERT_EQ(expected, events.Take()) << "sequence " << sequence << ": " << trail.str();
            ASSERT_EQ(model.Size(), cmdtest::Size(stack.get())) << "sequence " << sequence << ": " << trail.str();
        }
    }
}
