// A player goes quiet while a focused session holds the desk, and only it may let it speak again.

interface WebKitVideo {
  webkitDisplayingFullscreen?: boolean;
  webkitExitFullscreen?: () => void;
}

function leaveFullscreen(media: HTMLMediaElement): void {
  const shown = document.fullscreenElement;
  if (shown && (shown === media || shown.contains(media))) void document.exitFullscreen?.();
  const own = media as HTMLMediaElement & WebKitVideo;
  if (own.webkitDisplayingFullscreen) own.webkitExitFullscreen?.();
  const floating = (document as Document & { pictureInPictureElement?: Element | null })
    .pictureInPictureElement;
  if (floating === media) void document.exitPictureInPicture?.();
}

/** Pauses and mutes the player while locked; unmutes it after only if it was not muted before. */
export function lockSilence(media: HTMLMediaElement) {
  let mutedBefore: boolean | null = null;
  const hush = () => {
    media.pause();
    media.muted = true;
  };
  const onPlay = () => {
    if (mutedBefore !== null) hush();
  };
  media.addEventListener('play', onPlay);
  return {
    set(locked: boolean): void {
      if (locked && mutedBefore === null) {
        mutedBefore = media.muted;
        hush();
        leaveFullscreen(media);
      } else if (!locked && mutedBefore !== null) {
        if (!mutedBefore) media.muted = false;
        mutedBefore = null;
      }
    },
    stop(): void {
      media.removeEventListener('play', onPlay);
    },
  };
}

/** `{@attach silencedWhileLocked(() => locked)}` on a media element. */
export function silencedWhileLocked(locked: () => boolean) {
  return (media: HTMLMediaElement) => {
    const silence = lockSilence(media);
    $effect(() => silence.set(locked()));
    return () => silence.stop();
  };
}
