/*
 * tavro-summary: reads outcomes (numbers in text files, or raw binary32),
 * loads tavro32 the way a host does and prints what each export gives for
 * them, value and 64-bit pattern.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tavro_api.h"
#include "tavro_format.h"
#include "tavro32_version.h"

/* Exit statuses. */
enum { BAD_INPUT = 2, BAD_LIBRARY = 3, CANNOT_WRITE = 1 };

/* Takes the stream because two callers share the text: --help sends it to standard output as the
   answer asked for, and an unknown option sends it to standard error after the message that names
   the option. The whole text is itself the format string and has no arguments, so a percent sign
   added to it must be doubled. */
static void usage(FILE *to)
{
	fprintf(to,
	        "usage: tavro-summary [--json] [--f32] [--library PATH] [FILE...]\n"
	        "       tavro-summary --help | --version\n"
	        "\n"
	        "Reads outcomes from the FILEs in turn, or from standard input when there is\n"
	        "none or a FILE is -, loads the tavro32 library the way a host does and prints\n"
	        "the count, MAXNUMTRIALS, and what AVERAGE, MIN, MAX and STDEV give: each value\n"
	        "as the shortest decimal that reads back to it and as its 64-bit pattern, with\n"
	        "OVERLIMIT_RESULT and DOMAIN_NAN named where they come back.\n"
	        "\n"
	        "Input is text: numbers separated by white space, commas or newlines, in any\n"
	        "form strtod reads (1, -2.5e3, 0x1p-4, inf, nan, ...). Blank lines and lines\n"
	        "whose first non-blank character is # are ignored. Each number is rounded to\n"
	        "single precision once, as a host storing it in a float would: beyond the\n"
	        "float range it becomes inf or -inf, below it a subnormal or a zero.\n"
	        "\n"
	        "  --f32           the FILEs hold raw little-endian binary32 values instead\n"
	        "  --json          print one JSON object instead of the table\n"
	        "  --library PATH  load this library instead of " TAVRO_LIBRARY_NAME " beside\n"
	        "                  tavro-summary\n"
	        "\n"
	        "More than 5000 outcomes are passed on as they are: the library answers\n"
	        "OVERLIMIT_RESULT, and a note on standard error says so. No outcome at all is\n"
	        "a count of 0 (with one zero in the buffer, since MIN and MAX read element 0).\n"
	        "\n"
	        "A square-root domain error in STDEV (fewer than two outcomes, or a variance\n"
	        "made negative by cancellation) shows the library's error box, and the run\n"
	        "waits until it is dismissed: on Windows a message box; on Linux a line on\n"
	        "standard error that waits for Enter when there is a controlling terminal.\n"
	        "\n"
	        "Exit status: 0 done; 2 bad input or usage (the file, line and text are named,\n"
	        "nothing is printed on standard output); 3 the library cannot be loaded or\n"
	        "lacks an export; 1 the output cannot be written.\n");
}

/* A growable array: v has room for cap floats and the first n of them are set, with n at most cap.
   All zero is a valid empty start. main owns the array and frees v once summarise has returned. */
struct outcomes {
	float *v;
	size_t n, cap;
};

/* Appends x and doubles the room when it is full: 1024 floats at first, then 2048, 4096 and so on.
   Returns -1 when memory runs out, leaving the array as it was. v may move when it grows, so a
   pointer taken from it before a push must not be used after. */
static int push(struct outcomes *o, float x)
{
	if (o->n == o->cap) {
		size_t cap = o->cap ? o->cap * 2 : 1024;
		/* The new block goes to a local first: when realloc fails the old block stays allocated,
		   and o->v must still point to it so that main can free it. With v null at the start,
		   realloc acts as malloc. */
		float *v = realloc(o->v, cap * sizeof *v);
		if (!v)
			return -1;
		o->v = v;
		o->cap = cap;
	}
	o->v[o->n++] = x;
	return 0;
}

/* Hands back the status as well as printing, so that a caller can report and leave in one
   statement. Running out of memory shares status 2 with bad input. */
static int out_of_memory(void)
{
	fprintf(stderr, "tavro-summary: out of memory\n");
	return BAD_INPUT;
}

/* The offending text, cut to a readable length, unprintable bytes as '?'. */
static void report_bad_number(const char *name, long line, const char *text, size_t length)
{
	enum { SHOWN = 60 };
	/* Room for 60 bytes of text, three dots and the terminator. A token of 75 bytes shows its
	   first 60 and the dots; one of exactly 60 is shown whole, without them. */
	char shown[SHOWN + 4];
	size_t n = length < SHOWN ? length : SHOWN;
	for (size_t i = 0; i < n; i++)
		shown[i] = (text[i] >= 0x20 && text[i] < 0x7F) ? text[i] : '?';
	strcpy(shown + n, length > SHOWN ? "..." : "");
	fprintf(stderr, "tavro-summary: %s:%ld: not a number: \"%s\"\n", name, line, shown);
}

/* The set is fixed here, so it does not change with the locale as isspace may. The comma counts
   like a blank: 1,,2 reads as two numbers. */
static int is_separator(int c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',';
}

/* Text: one number at a time, however long its line. Returns 0, or an exit
   status after reporting the problem. */
static int read_text(FILE *in, const char *name, struct outcomes *o)
{
	/* The number being read, terminated only once its end is seen. The block is reused from number
	   to number and freed after the loop, which is why errors inside the loop break instead of
	   returning. */
	char *token = NULL;
	size_t length = 0, cap = 0;
	long line = 1;
	int line_start = 1; /* nothing but blanks so far on this line */
	int status = 0;
	for (;;) {
		int c = getc(in);
		/* End of input closes a number just as a separator does, so a last line without a newline
		   still counts. */
		if (c == EOF || is_separator(c)) {
			if (length) {
				token[length] = '\0';
				char *end;
				float x = strtof(token, &end); /* out of range: +-inf or a subnormal, as stored */
				/* strtof must have used up the token: 1.5x stops at the x, and a token with a zero
				   byte inside stops at that byte, so both are refused. */
				if (end != token + length) {
					report_bad_number(name, line, token, length);
					status = BAD_INPUT;
					break;
				}
				if (push(o, x) != 0) {
					status = out_of_memory();
					break;
				}
				length = 0;
			}
			if (c == EOF)
				break;
			/* Counted after the token before the newline has been handled, so that an error in
			   that token names its own line. */
			if (c == '\n') {
				line++;
				line_start = 1;
			} else if (c == ',') {
				/* A comma counts as content, so a # later on this line is read as part of a number
				   and refused, not skipped as a comment. */
				line_start = 0;
			}
			continue;
		}
		/* While line_start is set no number has begun, so length is 0 and nothing is cut short.
		   The flag stays set after the newline, which lets comment lines follow one another. */
		if (line_start && c == '#') {
			while ((c = getc(in)) != EOF && c != '\n')
				;
			if (c == EOF)
				break;
			line++;
			continue;
		}
		line_start = 0;
		/* Keeps a byte spare for the terminator: a block of 64 grows when length is 63, before the
		   64th character is stored. */
		if (length + 1 >= cap) {
			size_t bigger = cap ? cap * 2 : 64;
			char *grown = realloc(token, bigger);
			if (!grown) {
				status = out_of_memory();
				break;
			}
			token = grown;
			cap = bigger;
		}
		token[length++] = (char)c;
	}
	/* getc gives EOF for a failed read too, and ferror tells the two apart. A problem already
	   reported keeps its status and gets no second message. */
	if (!status && ferror(in)) {
		fprintf(stderr, "tavro-summary: %s: cannot read: %s\n", name, strerror(errno));
		status = BAD_INPUT;
	}
	free(token);
	return status;
}

/* Raw little-endian binary32, four bytes per outcome. */
static int read_f32(FILE *in, const char *name, struct outcomes *o)
{
	unsigned char buf[4096];
	/* Carries an unfinished value from one fread to the next, since a read may stop in the middle
	   of four bytes. */
	unsigned char part[4];
	size_t have = 0, total = 0, got;
	while ((got = fread(buf, 1, sizeof buf, in)) > 0) {
		total += got;
		for (size_t i = 0; i < got; i++) {
			part[have++] = buf[i];
			if (have == 4) {
				/* Shifts make the result independent of the host's byte order: the bytes 00 00 80
				   3F give 0x3F800000, which is 1.0f. */
				uint32_t bits = (uint32_t)part[0] | (uint32_t)part[1] << 8 | (uint32_t)part[2] << 16 | (uint32_t)part[3] << 24;
				float x;
				memcpy(&x, &bits, sizeof x);
				if (push(o, x) != 0)
					return out_of_memory();
				have = 0;
			}
		}
	}
	if (ferror(in)) {
		fprintf(stderr, "tavro-summary: %s: cannot read: %s\n", name, strerror(errno));
		return BAD_INPUT;
	}
	/* One to three bytes are left over: a file of 10 bytes gives two values and leaves two. The
	   test runs for each file, so a value cannot begin in one file and end in the next. */
	if (have) {
		fprintf(stderr, "tavro-summary: %s: %zu bytes is not a whole number of 4-byte binary32 values\n", name, total);
		return BAD_INPUT;
	}
	return 0;
}

static int read_file(const char *file, int f32, struct outcomes *o)
{
	/* Binary mode everywhere: msvcrt's text mode would end a file at a
	   Ctrl-Z byte and hide a stray carriage return. */
	if (strcmp(file, "-") == 0) {
#ifdef _WIN32
		_setmode(_fileno(stdin), _O_BINARY);
#endif
		return f32 ? read_f32(stdin, "<stdin>", o) : read_text(stdin, "<stdin>", o);
	}
	FILE *in = fopen(file, "rb");
	if (!in) {
		fprintf(stderr, "tavro-summary: %s: cannot open: %s\n", file, strerror(errno));
		return BAD_INPUT;
	}
	int status = f32 ? read_f32(in, file, o) : read_text(in, file, o);
	fclose(in);
	return status;
}

/* The answer is kept as its bit pattern, because comparing or printing it as a double cannot tell
   one NaN from another. */
struct result {
	const char *name;
	uint64_t bits;
};

static void print_table(int32_t count, int32_t limit, const struct result *r)
{
	printf("%-13s %d\n", "outcomes", (int)count);
	printf("%-13s %d\n", "MAXNUMTRIALS", (int)limit);
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		double value;
		char text[40];
		memcpy(&value, &r[s].bits, sizeof value);
		tavro_format_double(value, text, sizeof text);
		const char *known = tavro_result_name(r[s].bits);
		printf("%-13s %-24s 0x%016llX%s%s\n", r[s].name, text, (unsigned long long)r[s].bits, known ? "  " : "",
		       known ? known : "");
	}
}

/* JSON has no inf or nan: "value" is then null, and "text" says which. */
static void print_json(int32_t count, int32_t limit, const struct result *r)
{
	printf("{\"outcomes\": %d, \"MAXNUMTRIALS\": %d", (int)count, (int)limit);
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		double value;
		char text[40];
		memcpy(&value, &r[s].bits, sizeof value);
		tavro_format_double(value, text, sizeof text);
		/* An exponent field of all ones means inf or NaN. 1.0 is 0x3FF0000000000000, whose masked
		   field differs, so it is finite. */
		int finite = (r[s].bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
		const char *known = tavro_result_name(r[s].bits);
		printf(", \"%s\": {\"value\": %s, \"text\": \"%s\", \"bits\": \"0x%016llX\", \"name\": ", r[s].name,
		       finite ? text : "null", text, (unsigned long long)r[s].bits);
		/* Without a name the format has no conversion, and printf ignores the extra argument. */
		printf(known ? "\"%s\"}" : "null}", known);
	}
	printf("}\n");
}

/* Everything main does; the two buffers are main's, freed on every path. */
static int summarise(int argc, char **argv, const char **files, struct outcomes *o)
{
	const char *library = NULL;
	int json = 0, f32 = 0, options = 1;
	int nfiles = 0;
	for (int i = 1; i < argc; i++) {
		const char *a = argv[i];
		if (options && strcmp(a, "--help") == 0) {
			usage(stdout);
			return 0;
		} else if (options && strcmp(a, "--version") == 0) {
			printf("tavro-summary %s\n", TAVRO32_VERSION);
			return 0;
		} else if (options && strcmp(a, "--json") == 0) {
			json = 1;
		} else if (options && strcmp(a, "--f32") == 0) {
			f32 = 1;
		} else if (options && strcmp(a, "--library") == 0) {
			if (i + 1 == argc) {
				fprintf(stderr, "tavro-summary: --library needs a PATH\n");
				return BAD_INPUT;
			}
			library = argv[++i];
		} else if (options && strncmp(a, "--library=", 10) == 0) {
			library = a + 10;
		} else if (options && strcmp(a, "--") == 0) {
			options = 0;
		} else if (options && a[0] == '-' && a[1]) {
			fprintf(stderr, "tavro-summary: unknown option %s\n", a);
			usage(stderr);
			return BAD_INPUT;
		} else {
			/* A lone - also lands here, as does everything after --. The array has argc + 1 slots,
			   enough for every argument or for the single default below. */
			files[nfiles++] = a;
		}
	}
	if (nfiles == 0)
		files[nfiles++] = "-";

	for (int i = 0; i < nfiles; i++) {
		int status = read_file(files[i], f32, o);
		if (status)
			return status;
	}
	/* Checked before the cast, because the exports take the count as a 32-bit integer. Input is
	   read in full before the library is loaded, so bad input is reported first. */
	if (o->n > (size_t)INT32_MAX) {
		fprintf(stderr, "tavro-summary: %zu outcomes is more than a 32-bit count can hold\n", o->n);
		return BAD_INPUT;
	}
	int32_t count = (int32_t)o->n;
	/* MIN and MAX read element 0 whatever the count: no input still gets a
	   one-element buffer. */
	if (o->n == 0 && push(o, 0.0f) != 0)
		return out_of_memory();

	char path[4096];
	if (!library) {
		if (tavro_default_library(path, sizeof path) != 0) {
			fprintf(stderr, "tavro-summary: cannot find the folder tavro-summary is in, to load %s from\n",
			        TAVRO_LIBRARY_NAME);
			return BAD_LIBRARY;
		}
		library = path;
	}
#ifdef _WIN32
	/* A library that will not load is reported here, not in a dialog. */
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
#endif
	struct tavro_api api;
	char error[512];
	if (tavro_api_open(library, &api, error, sizeof error) != 0) {
		fprintf(stderr, "tavro-summary: %s\n", error);
		return BAD_LIBRARY;
	}

	int32_t limit = api.maxnumtrials();
	if (count > limit)
		fprintf(stderr,
		        "tavro-summary: note: %d outcomes exceed the trial limit of %d (MAXNUMTRIALS); "
		        "the library answers OVERLIMIT_RESULT\n",
		        (int)count, (int)limit);
	struct result r[TAVRO_NSTATS];
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		double value;
		/* The count goes by address, like the result. Every export gets the same buffer and the
		   true count, even above the limit. */
		api.stat[s](&value, o->v, &count);
		/* The export names have one more entry in front of the statistics, hence the 1 + s. */
		r[s].name = tavro_export_names[1 + s];
		memcpy(&r[s].bits, &value, sizeof r[s].bits);
	}
	tavro_api_close(&api);

	if (json)
		print_json(count, limit, r);
	else
		print_table(count, limit, r);
	/* Output is buffered, so a full disk may show up only at the flush; ferror catches a failure
	   in an earlier printf. */
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fprintf(stderr, "tavro-summary: cannot write the output: %s\n", strerror(errno));
		return CANNOT_WRITE;
	}
	return 0;
}

int main(int argc, char **argv)
{
	const char **files = calloc((size_t)argc + 1, sizeof *files);
	if (!files)
		return out_of_memory();
	/* Zeroed because push relies on a null v and a cap of 0 for its first allocation. */
	struct outcomes o = {0};
	int status = summarise(argc, argv, files, &o);
	free(o.v);
	free(files);
	return status;
}
