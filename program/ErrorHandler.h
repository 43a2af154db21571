#pragma once
// ERROR.HANDLER and the one way every step that can fail is performed: attempt
// it; on failure report the error and wait for a key; attempt it again, from
// its beginning, until it succeeds.

#include <new>
#include <string_view>

#include "console/Console.h"

namespace tarsen {

// The message of an error number; "Error Unknown" for a number without one.
std::string_view errorMessage(dos::ErrorNumber number);

class ErrorHandler {
public:
    explicit ErrorHandler(dos::Console& console) : console_(console) {}

    // Reports one failure on the screen, at the cursor, and waits for any key.
    void report(dos::ErrorNumber number);

    // Performs a step until it succeeds. The step is called afresh each time,
    // so it works out its arguments anew. While a local catch is in force the
    // failure goes to it instead.
    template <class Step>
    decltype(auto) attempt(Step&& step) {
        for (;;) {
            try {
                return step();
            } catch (const dos::DosError& failure) {
                passOnIfLocallyCaught(failure.errorNumber());
                report(failure.errorNumber());
            } catch (const std::bad_alloc&) {
                passOnIfLocallyCaught(dos::ErrorNumber::OutOfMemory);
                report(dos::ErrorNumber::OutOfMemory);
            }
        }
    }

    // While one lives, the first failure of an attempted step is not reported
    // but thrown on as DosError to the caller's own catch. It serves once: from
    // that failure on, and once the guard is gone, the handler is in force again.
    class LocalCatch {
    public:
        explicit LocalCatch(ErrorHandler& handler) : handler_(handler) {
            handler_.localCatchInForce_ = true;
        }
        ~LocalCatch() { handler_.localCatchInForce_ = false; }
        LocalCatch(const LocalCatch&) = delete;
        LocalCatch& operator=(const LocalCatch&) = delete;

    private:
        ErrorHandler& handler_;
    };

private:
    void passOnIfLocallyCaught(dos::ErrorNumber number) {
        if (!localCatchInForce_) return;
        localCatchInForce_ = false;
        throw dos::DosError(number);
    }

    dos::Console& console_;
    bool localCatchInForce_ = false;
};

}  // namespace tarsen
