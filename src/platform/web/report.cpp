#include "platform/report.h"

#include <unistd.h>

// Standard error is the page's: the runtime hands each line written there
// to it. Written as it is, the line needs none of printf's formatting.
void reportToUser(const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<size_t>(written);
    }
}
