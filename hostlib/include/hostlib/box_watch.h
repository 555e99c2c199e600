/*
 * Watches the error boxes that the calling thread raises while a
 * box_watch is alive. On Windows the boxes are real message boxes: a
 * thread-local hook sees each one created; once it is initialised, the
 * watch reads it, runs while_open and dismisses it with OK. Elsewhere a
 * box is a line on standard error, which the watch captures.
 */
#ifndef TAVRO_BOX_WATCH_H
#define TAVRO_BOX_WATCH_H

#include <functional>
#include <string>
#include <vector>

namespace tavro {

struct seen_box {
	std::string text;
	std::string caption;
	bool topmost = false;   /* WS_EX_TOPMOST: a system-modal box */
	void *window = nullptr; /* the box's HWND on Windows */
};

class box_watch {
public:
	explicit box_watch(std::function<void(const seen_box &)> while_open = {});
	~box_watch();
	box_watch(const box_watch &) = delete;
	box_watch &operator=(const box_watch &) = delete;

	/* Ends the watch and returns what it saw, in order. */
	const std::vector<seen_box> &finish();

	/* Called by the platform's hook. */
	void opened(seen_box box);

private:
	std::function<void(const seen_box &)> while_open_;
	std::vector<seen_box> boxes_;
	bool finished_ = false;
	void *state_ = nullptr;
};

/* The caption the library must use for this process: the caption rule
   applied to the executable's path, cut as the library cuts it. */
std::string expected_caption();

} // namespace tavro

#endif
