"""The digitisation of a recording as MNE-Python holds it: the marker coils
and the EEG positions as info['dig'] in the head frame, and the marker coils
in the device frame as the fit of the head position, info['hpi_results'].

The positions of a header are in the frame of its MEG coils, MNE's device
frame. Without fiducials the head frame cannot be found, so the transform
from the device to the head is the identity (dev_head_t of create_info, as
MNE's readers leave it without digitisation) and the head-frame positions
are the device-frame ones: what MNE's sphere fits, interpolation and
Maxwell filter look for, and what a FIF file gives back. MNE holds no
head-frame points without the three fiducials; the file has none, so they
are placed as MNE's own readers of head-frame electrodes without fiducials
place them: on the axes of the head frame (nasion +y, LPA -x, RPA +x) at
the mean distance of the points from its origin. They mark no landmark of
the subject."""

import numpy as np
from mne.channels import make_dig_montage
from mne.io.constants import FIFF


def _coil_numbers(header, count):
    """The numbers of the first `count` marker coils: those of i_coil when
    they are distinct and positive, else 1 to count."""
    coils = [int(c) for c in header["i_coil"][:count]]
    if len(set(coils)) == len(coils) and all(c > 0 for c in coils):
        return coils
    return list(range(1, count + 1))


def digitisation(header, chs, dev_head_t):
    """info['dig'] (None when there is nothing to put there) and
    info['hpi_results'] of a header whose channels are `chs` (the info's,
    EEG positions in loc in metres), with `dev_head_t` the identity.

    dig holds the three nominal fiducials, the marker coils as HPI points
    (ident the coil number) and the EEG channels with a position as EEG
    points, in the head frame.
    hpi_results holds, when there are marker coils, one fit whose
    dig_points are the coils at their device-frame positions, with their
    numbers, labelled with the unknown frame as MNE's readers and FIF files
    label them, and whose coord_trans is dev_head_t."""
    hpi = np.array([np.asarray(m["r_s"]["comp"], float) / 1000.0 for m in header["marker"]]).reshape(-1, 3)
    eeg = {
        ch["ch_name"]: ch["loc"][:3].copy()
        for ch in chs
        if ch["kind"] == FIFF.FIFFV_EEG_CH and np.isfinite(ch["loc"][:3]).all()
    }
    if not len(hpi) and not eeg:
        return None, []
    points = np.vstack([hpi, *eeg.values()])
    radius = float(np.mean(np.linalg.norm(points, axis=1)))
    dig = make_dig_montage(
        ch_pos=eeg or None,
        hpi=hpi if len(hpi) else None,
        coord_frame="head",
        nasion=[0.0, radius, 0.0],
        lpa=[-radius, 0.0, 0.0],
        rpa=[radius, 0.0, 0.0],
    ).dig
    coils = _coil_numbers(header, len(hpi))
    for point, coil in zip((d for d in dig if d["kind"] == FIFF.FIFFV_POINT_HPI), coils):
        point["ident"] = coil
    if not len(hpi):
        return dig, []
    fit = [
        dict(kind=FIFF.FIFFV_POINT_HPI, ident=coil, r=r.copy(), coord_frame=FIFF.FIFFV_COORD_UNKNOWN)
        for coil, r in zip(coils, hpi)
    ]
    return dig, [dict(dig_points=fit, coord_trans=dev_head_t.copy())]
