// The glass theme's small helpers: a shadow under the bar once the page scrolls, and solid
// surfaces where the browser cannot blur (the text would be hard to read on glass).
(function () {
  'use strict';
  var root = document.documentElement;
  if (!root.classList.contains('kf')) return;
  var blur = window.CSS && CSS.supports &&
    (CSS.supports('backdrop-filter', 'blur(1px)') || CSS.supports('-webkit-backdrop-filter', 'blur(1px)'));
  var reduced = window.matchMedia && matchMedia('(prefers-reduced-transparency: reduce)').matches;
  if (!blur || reduced) root.classList.add('kf-solid');
  function onScroll() { root.classList.toggle('kf-scrolled', window.scrollY > 4); }
  window.addEventListener('scroll', onScroll, { passive: true });
  onScroll();
})();
