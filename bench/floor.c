/* The floor the terminal viewer is measured against: open the terminal, write one coloured 80x25
   frame in a single write, and exit. Nothing a real viewer could leave out is left in. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(void)
{
    static char frame[80 * 25 * 16];
    size_t length = 0;
    int tty = open("/dev/tty", O_RDWR);
    if (tty < 0)
        return 1;
    length += (size_t)snprintf(frame + length, sizeof frame - length, "\x1b[H\x1b[2J");
    for (int row = 0; row < 25; ++row) {
        length += (size_t)snprintf(frame + length, sizeof frame - length, "\x1b[%d;1H\x1b[0;3%d;4%dm", row + 1,
                                   row % 8, (row + 4) % 8);
        for (int column = 0; column < 80; ++column)
            frame[length++] = (char)('A' + (row + column) % 26);
    }
    length += (size_t)snprintf(frame + length, sizeof frame - length, "\x1b[0m");
    ssize_t written = write(tty, frame, length);
    close(tty);
    return written == (ssize_t)length ? 0 : 1;
}
