/*
 * Without Windows message boxes, the box is one line on standard error,
 * "<caption>: <message>", dismissed by pressing Enter on the process's
 * controlling terminal. A process with no controlling terminal has nobody
 * to dismiss it, so there the line is written and the call goes on.
 */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "mathreport.h"

static void write_all(int fd, const char *text, size_t length)
{
	while (length > 0) {
		ssize_t done = write(fd, text, length);
		if (done < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		text += done;
		length -= (size_t)done;
	}
}

static void wait_for_enter(int tty)
{
	static const char prompt[] = "(press Enter to continue)\n";
	write_all(tty, prompt, sizeof prompt - 1);
	for (;;) {
		char c;
		ssize_t got = read(tty, &c, 1);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0 || c == '\n' || c == '\r')
			return;
	}
}

void tavro_error_box(const char *message)
{
	char path[TAVRO_PATH_SIZE];
	ssize_t length = readlink("/proc/self/exe", path, TAVRO_PATH_SIZE - 1);
	if (length < 0)
		length = 0;
	path[length] = '\0';
	const char *caption = length ? tavro_caption_rule(path) : TAVRO_FALLBACK_CAPTION;

	/* One write, so that lines from several threads never interleave. */
	char line[TAVRO_PATH_SIZE + TAVRO_MESSAGE_SIZE + 3];
	int size = snprintf(line, sizeof line, "%s: %s\n", caption, message);
	if (size < 0)
		return;
	if ((size_t)size >= sizeof line)
		size = (int)sizeof line - 1;
	write_all(STDERR_FILENO, line, (size_t)size);

	int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty < 0)
		return;
	wait_for_enter(tty);
	close(tty);
}
