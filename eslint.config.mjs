// The lint of the browser pages (the visitor page and the admin page), run by .ci/run.
import js from '@eslint/js';
import globals from 'globals';

export default [
  {
    files: ['web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: globals.browser
    },
    rules: js.configs.recommended.rules
  },
  {
    // The glass theme's helpers come in as a classic script that the server adds to the page.
    files: ['web/admin/kf/*.js'],
    languageOptions: { sourceType: 'script' }
  }
];
