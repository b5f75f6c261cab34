/* reader.c: a C99 caller of megreader.h. Prints what the recording holds
 * and the values of time points OFFSET to OFFSET + POINTS - 1 of every
 * channel, as megreader_read_doubles gives them channel-major without
 * factors, one line per channel in %.17g (which a reader of the text turns
 * back into the same doubles); checks on the way that the floats, the
 * column-major doubles and the doubles times factors agree with them, and
 * that a channel past the last is refused.
 *     reader RECORDING OFFSET POINTS
 * Exit status 0, 1 when a call failed (its message on standard error), 2
 * for wrong arguments. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <megreader/megreader.h>

static int failed(const char *what, const megreader_result *result)
{
    fprintf(stderr, "%s: %s (%s)\n", what, result->message, megreader_status_text(result->status));
    return 1;
}

/* The four reads of one request: 0 when they agree with `values`. */
static int agree(const megreader_recording *recording, const int *channels, size_t n, int offset, int points,
                 const double *values, const double *factors)
{
    size_t k;
    size_t t;
    size_t count = n * (size_t)points;
    float *floats = malloc(count * sizeof *floats);
    double *columns = malloc(count * sizeof *columns);
    double *scaled = malloc(count * sizeof *scaled);
    megreader_result result;
    int status = 1;
    if (floats == NULL || columns == NULL || scaled == NULL)
        fprintf(stderr, "not enough memory\n");
    else if (megreader_read_floats(recording, channels, n, offset, points, floats, &result, 0) != MEGREADER_OK)
        failed("megreader_read_floats", &result);
    else if (megreader_read_doubles(recording, channels, n, offset, points, columns, MEGREADER_COLUMN_MAJOR, NULL,
                                    &result, 2) != MEGREADER_OK)
        failed("megreader_read_doubles, column-major", &result);
    else if (megreader_read_doubles(recording, channels, n, offset, points, scaled, MEGREADER_CHANNEL_MAJOR, factors,
                                    &result, 0) != MEGREADER_OK)
        failed("megreader_read_doubles, with factors", &result);
    else {
        status = 0;
        for (k = 0; k < n; ++k)
            for (t = 0; t < (size_t)points; ++t) {
                const double value = values[k * (size_t)points + t];
                if ((double)floats[k * (size_t)points + t] != value || columns[t * n + k] != value ||
                    scaled[k * (size_t)points + t] != value * factors[k]) {
                    fprintf(stderr, "channel %d, time point %d: the reads differ\n", channels[k], offset + (int)t);
                    status = 1;
                }
            }
    }
    free(floats);
    free(columns);
    free(scaled);
    return status;
}

int main(int argc, char **argv)
{
    megreader_result result;
    megreader_recording *recording;
    const megreader_header640 *h;
    megreader_channel_info info;
    int *channels;
    double *factors;
    double *values;
    int offset;
    int points;
    int nchan;
    int c;
    int t;
    int status = 0;
    if (argc != 4)
        return 2;
    offset = atoi(argv[2]);
    points = atoi(argv[3]);
    if (points < 1)
        return 2;
    recording = megreader_open(argv[1], MEGREADER_OPEN_RECORDING, &result);
    if (recording == NULL)
        return failed("megreader_open", &result);
    h = megreader_header(recording);
    nchan = h->nchan;
    printf("%d channels, %d points at %g Hz, trigger channel %d, %d trials\n", nchan, h->ntpdata, h->smpfq,
           megreader_trigger(recording), megreader_trials(recording, NULL, 0));
    channels = malloc((size_t)nchan * sizeof *channels);
    factors = malloc((size_t)nchan * sizeof *factors);
    values = malloc((size_t)nchan * (size_t)points * sizeof *values);
    if (channels == NULL || factors == NULL || values == NULL) {
        fprintf(stderr, "not enough memory\n");
        status = 1;
    }
    for (c = 1; status == 0 && c <= nchan; ++c) {
        if (megreader_channel(recording, c, &info, &result) != MEGREADER_OK) {
            status = failed("megreader_channel", &result);
            break;
        }
        printf("channel %d %.16s %s %s %g\n", c, h->ch[c - 1].label, megreader_kind_name(info.kind), info.unit,
               info.factor);
        channels[c - 1] = c;
        factors[c - 1] = info.factor;
    }
    if (status == 0 && megreader_read_doubles(recording, channels, (size_t)nchan, offset, points, values,
                                              MEGREADER_CHANNEL_MAJOR, NULL, &result, 0) != MEGREADER_OK)
        status = failed("megreader_read_doubles", &result);
    for (c = 0; status == 0 && c < nchan; ++c) {
        printf("values %d:", c + 1);
        for (t = 0; t < points; ++t)
            printf(" %.17g", values[(size_t)c * (size_t)points + (size_t)t]);
        printf("\n");
    }
    if (status == 0)
        status = agree(recording, channels, (size_t)nchan, offset, points, values, factors);
    if (status == 0) {
        const int past = nchan + 1;
        if (megreader_check(recording, &past, 1, offset, points, &result) != MEGREADER_BAD_REQUEST) {
            fprintf(stderr, "channel %d of %d was not refused\n", past, nchan);
            status = 1;
        } else
            printf("channel %d: %s: %s\n", past, megreader_status_text(result.status), result.message);
    }
    free(channels);
    free(factors);
    free(values);
    megreader_free(recording);
    return status;
}
